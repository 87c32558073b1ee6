#!/usr/bin/env bash
# Fetches the artwork sets from npm (Fluent Emoji flat and high contrast, OpenMoji, Noto Emoji,
# Health Icons), rewrites art/pictograms/<number>.svg for every artwork, composed picture and
# drawing of ours (art/own/) the vocabulary uses, remakes the vocabulary's data files, and renders
# the pictures.
# Needs network access and npm; the build and the tests never run this.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  npm pack --silent @iconify-json/fluent-emoji-flat@1.2.6 @iconify-json/fluent-emoji-high-contrast@1.2.6 \
    @iconify-json/openmoji@1.2.29 @iconify-json/noto@1.2.9 @iconify-json/healthicons@1.2.13 >/dev/null
  for archive in *.tgz; do
    mkdir "${archive%.tgz}"
    tar xzf "$archive" -C "${archive%.tgz}"
  done
)
/usr/bin/python3 tools/build_vocabulary.py --packages "$work"
bash tools/make_pictograms.sh
