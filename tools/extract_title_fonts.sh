#!/usr/bin/env bash
# Re-extracts the title faces (Suez One, Lalezar) from their npm packages into assets/fonts:
# the per-script WOFF subsets of each are joined into one TrueType file with fontTools.
# Needs npm and Debian's python3-fonttools; the build and the tests never run this.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
  apt-get install -y --no-install-recommends python3-fonttools
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent @fontsource/suez-one@5.3.0 @fontsource/lalezar@5.3.0 >/dev/null)
for archive in "$work"/*.tgz; do
  mkdir -p "${archive%.tgz}" && tar xzf "$archive" -C "${archive%.tgz}"
done
/usr/bin/python3 - "$work" assets/fonts <<'PY'
import sys
from pathlib import Path
from fontTools.merge import Merger
from fontTools.ttLib import TTFont

work, out = Path(sys.argv[1]), Path(sys.argv[2])
faces = {
    "SuezOne-Regular": ("fontsource-suez-one-5.3.0", "suez-one", ["hebrew", "latin", "latin-ext"]),
    "Lalezar-Regular": ("fontsource-lalezar-5.3.0", "lalezar", ["arabic", "latin", "latin-ext"]),
}
for name, (package, stem, subsets) in faces.items():
    parts = []
    for subset in subsets:
        face = TTFont(work / package / "package" / "files" / f"{stem}-{subset}-400-normal.woff")
        face.flavor = None
        part = work / f"{stem}-{subset}.ttf"
        face.save(part)
        parts.append(str(part))
    Merger().merge(parts).save(out / f"{name}.ttf")
    print(f"{name}.ttf")
PY
cp "$work"/fontsource-suez-one-5.3.0/package/LICENSE assets/fonts/OFL-SuezOne.txt
cp "$work"/fontsource-lalezar-5.3.0/package/LICENSE assets/fonts/OFL-Lalezar.txt
