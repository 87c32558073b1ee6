#!/usr/bin/env bash
# Configures (when needed) and builds only kivoru_pictogram_tool in a build folder, then prints
# the tool's path. Used by tools/make_pictograms.sh and tools/make_clips.sh.
#   tools/pictogram_tool/build_tool.sh <build-dir>
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
build=$1
cd "$(dirname "$0")/../.."
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "configuring $build" >&2
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build" --target kivoru_pictogram_tool >&2
tool="$build/tools/pictogram_tool/kivoru_pictogram_tool"
if [ ! -x "$tool" ]; then
  echo "$0: the build did not produce $tool" >&2
  exit 1
fi
echo "$tool"
