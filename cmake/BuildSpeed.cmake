# What keeps a cold build of the whole tree (three times: normal, AddressSanitizer,
# ThreadSanitizer) inside the test command's time budget on a two-core machine.
#
# A typical source file here is about 200,000 preprocessed lines, most of them the standard
# library, Qt and nlohmann-json, so parsing those headers again in every file was half the build.
# Each target precompiles the third-party headers its layer may see, and sources are compiled in
# unity batches, so the templates they share are instantiated once per batch instead of once
# per file.

option(KIVORU_PCH "Precompile the standard, Qt, QCoro, JSON and test-framework headers" ON)
option(KIVORU_UNITY "Compile sources in unity batches" ON)
# 32 sources per batch: against 16, a cold build takes about a tenth less compile time in each of
# the three builds (the same inline templates are generated once per batch), while one batch of
# the AddressSanitizer data tests needs about 4 GB of memory and touching one file recompiles
# twice as many neighbours. A developer's own build folder may choose a smaller batch.
set(KIVORU_UNITY_BATCH_SIZE 32 CACHE STRING "Source files per unity batch")

# The tests' own code needs no more than -O1: compiling it at -O2 took a third longer, while the
# layers under test keep the build's own optimisation. Test targets add these options.
set(KIVORU_TEST_OPTIMISATION "")
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" OR CMAKE_BUILD_TYPE STREQUAL "Release")
  set(KIVORU_TEST_OPTIMISATION -O1)
endif()

# GCC collects its own garbage from a small heap upwards, many times in a file of heavy templates;
# letting the heap reach 1 GB first made a test file compile about a twentieth faster for a
# tenth more memory.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()

# mold, else lld: linking the large test executables with GNU ld took most of a rebuild.
find_program(KIVORU_MOLD mold)
find_program(KIVORU_LLD ld.lld)
if(KIVORU_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(KIVORU_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(_kivoru_pch_std
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <exception> <functional> <map>
  <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view> <utility> <variant>
  <vector>)
set(_kivoru_pch_core
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QObject> <QPointer>
  <QSet> <QString> <QStringList> <QTimer> <QUrl> <nlohmann/json.hpp>)
set(_kivoru_pch_coro <QCoro/QCoroTask> <QCoro/QCoroFuture> <QFuture>)
set(_kivoru_pch_widgets
  <QApplication> <QColor> <QEvent> <QImage> <QLabel> <QMouseEvent> <QPainter> <QPainterPath>
  <QPushButton> <QVBoxLayout> <QWidget>)
set(_kivoru_pch_tests <QTemporaryDir> <QTest> <gmock/gmock.h> <gtest/gtest.h>)

# Gives a target its precompiled header and its unity batches. The levels add headers in the
# order the layers may see them: core (standard library, Qt Core, JSON), coro (QCoro), widgets
# (Qt Widgets and Gui), tests (QtTest, GoogleTest); none gives unity batches only. A target
# takes no level above what it links: core and domain take core, platform and data coro, so no
# widget declaration reaches them through the precompiled header either.
function(kivoru_build_speed target level)
  if(KIVORU_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KIVORU_UNITY_BATCH_SIZE})
    # Inside a batch every source counts as an included file, so GCC would warn about each
    # coroutine frame that holds a type of the file's anonymous namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(NOT KIVORU_PCH)
    return()
  endif()
  set(_headers ${_kivoru_pch_std})
  if(level STREQUAL "none")
    # A target of a batch or two: a precompiled header would cost more than it saves.
    return()
  elseif(level STREQUAL "std")
  elseif(level STREQUAL "core")
    list(APPEND _headers ${_kivoru_pch_core})
  elseif(level STREQUAL "coro")
    list(APPEND _headers ${_kivoru_pch_core} ${_kivoru_pch_coro})
  elseif(level STREQUAL "widgets")
    list(APPEND _headers ${_kivoru_pch_core} ${_kivoru_pch_coro} ${_kivoru_pch_widgets})
  elseif(level STREQUAL "tests")
    list(APPEND _headers ${_kivoru_pch_core} ${_kivoru_pch_coro} ${_kivoru_pch_tests})
  elseif(level STREQUAL "widget_tests")
    list(APPEND _headers ${_kivoru_pch_core} ${_kivoru_pch_coro} ${_kivoru_pch_widgets}
      ${_kivoru_pch_tests})
  else()
    message(FATAL_ERROR "kivoru_build_speed: unknown level ${level}")
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()

# Gives a target unity batches and the precompiled header of another target built with the same
# compile options, headers and definitions that matter to them (the test executables all reuse
# the test support library's): one header build instead of one per target.
function(kivoru_build_speed_reusing target from)
  kivoru_build_speed(${target} none)
  if(KIVORU_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
