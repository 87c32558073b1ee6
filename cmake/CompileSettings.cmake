# One shared target that carries the compile settings of every Kivoru target.
add_library(kivoru_compile_settings INTERFACE)
target_compile_features(kivoru_compile_settings INTERFACE cxx_std_20)
target_compile_options(kivoru_compile_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(kivoru_compile_settings INTERFACE
  KIVORU_SOURCE_ASSETS_DIR="${KIVORU_SOURCE_ASSETS_DIR}")

# The presets turn warnings into errors, so a new warning fails the test command at once.
option(KIVORU_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(KIVORU_WARNINGS_AS_ERRORS)
  target_compile_options(kivoru_compile_settings INTERFACE -Werror)
endif()

if(KIVORU_SANITIZE)
  target_compile_options(kivoru_compile_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kivoru_compile_settings INTERFACE -fsanitize=address,undefined)
endif()

if(KIVORU_TSAN)
  # At -O1 GCC 12 reports moves of std::optional<QString> as maybe uninitialised: its flow
  # analysis sees the empty optional's unset payload. The other builds check this warning.
  target_compile_options(kivoru_compile_settings INTERFACE
    -fsanitize=thread -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  target_link_options(kivoru_compile_settings INTERFACE -fsanitize=thread)
endif()

# Adds a static library for one layer from every source file below its folder; level names the
# precompiled headers it may see (see BuildSpeed.cmake).
# Folders named after EXCLUDE (below `folder`) are libraries of their own.
function(kivoru_layer_library name folder level)
  cmake_parse_arguments(PARSE_ARGV 3 _layer "" "" "EXCLUDE")
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
    "${folder}/*.cpp" "${folder}/*.h")
  foreach(_excluded IN LISTS _layer_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "/${folder}/${_excluded}/")
  endforeach()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC kivoru_compile_settings)
  kivoru_build_speed(${name} ${level})
endfunction()
