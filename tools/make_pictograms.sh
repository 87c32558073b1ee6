#!/usr/bin/env bash
# Renders the own pictograms: art/pictograms/<id>.svg -> assets/images/kivoru/<id>.png, 512 px
# with a transparent background. Only pictograms whose PNG is missing or older than their SVG are
# drawn again; PNGs (<digits>.png) whose SVG is gone are removed. A broken SVG is named and fails
# the run at the end, after the others are rendered.
#   tools/make_pictograms.sh [build-dir]      (default build/default; builds only the tool)
# KIVORU_ASSETS_OUT   the assets folder written (default assets)
# KIVORU_ART_DIR      the folder of the SVG sources (default art/pictograms)
set -euo pipefail
# shellcheck source=tools/pictogram_tool/paths.sh
source "$(dirname "$0")/pictogram_tool/paths.sh"

QT_QPA_PLATFORM=offscreen "$tool" render "$art" "$assets/images/kivoru"
