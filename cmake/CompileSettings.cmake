# One shared target that carries the compile settings of every Kivoru target.
add_library(kivoru_compile_settings INTERFACE)
target_compile_features(kivoru_compile_settings INTERFACE cxx_std_20)
target_compile_options(kivoru_compile_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(kivoru_compile_settings INTERFACE
  KIVORU_SOURCE_ASSETS_DIR="${KIVORU_SOURCE_ASSETS_DIR}")

if(KIVORU_SANITIZE)
  target_compile_options(kivoru_compile_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kivoru_compile_settings INTERFACE -fsanitize=address,undefined)
endif()

if(KIVORU_TSAN)
  target_compile_options(kivoru_compile_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kivoru_compile_settings INTERFACE -fsanitize=thread)
endif()

# Adds a static library for one layer from every source file below its folder; level names the
# precompiled headers it may see (see BuildSpeed.cmake).
function(kivoru_layer_library name folder level)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
    "${folder}/*.cpp" "${folder}/*.h")
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC kivoru_compile_settings)
  kivoru_build_speed(${name} ${level})
endfunction()
