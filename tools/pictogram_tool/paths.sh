# Sourced by tools/make_pictograms.sh and tools/make_clips.sh after `set -euo pipefail`, with the
# script's arguments: moves to the repository's root and sets
#   build    the build folder (the one optional argument; default build/default)
#   assets   the assets folder (KIVORU_ASSETS_OUT; default assets)
#   art      the folder of the SVG sources (KIVORU_ART_DIR; default art/pictograms)
#   tool     kivoru_pictogram_tool, built in $build
# Relative paths given by the caller are taken from the folder the script was started in.
caller=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$caller/$1" ;; esac; }

if [ $# -gt 1 ]; then
  echo "usage: $0 [build-dir]" >&2
  exit 2
fi
build=build/default
if [ $# -eq 1 ]; then build=$(absolute "$1"); fi
assets=assets
if [ -n "${KIVORU_ASSETS_OUT:-}" ]; then assets=$(absolute "$KIVORU_ASSETS_OUT"); fi
art=art/pictograms
if [ -n "${KIVORU_ART_DIR:-}" ]; then art=$(absolute "$KIVORU_ART_DIR"); fi
tool=$(bash tools/pictogram_tool/build_tool.sh "$build")
