#!/usr/bin/env bash
# Makes the animated pictograms listed in tools/vocabulary/clips.json: for each {"word", "motion",
# "durationMs"} it finds the word's entry in words.json and its own pictogram n, draws the motion's
# frames from art/pictograms/n.svg with kivoru_pictogram_tool, and writes
#   assets/animations/n.webp           the looping clip (img2webp, lossy, transparent background)
#   assets/animations/posters/n.png    its first frame
#   assets/data/animated_pictograms.json   [{"id", "word", "hasAlpha", "bgColor", "durationMs"}]
# Every word is checked before anything is written; a word that is missing from words.json or
# has no picture stops the run with its name.
#   tools/make_clips.sh [build-dir]      (default build/default; builds only the tool)
# KIVORU_ASSETS_OUT   the assets folder read and written (default assets)
# KIVORU_ART_DIR      the folder of the SVG sources (default art/pictograms)
set -euo pipefail
# shellcheck source=tools/pictogram_tool/paths.sh
source "$(dirname "$0")/pictogram_tool/paths.sh"
clips=tools/vocabulary/clips.json
size=384
frames=24

if ! command -v img2webp >/dev/null || ! command -v webpmux >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  $sudo apt-get install -y --no-install-recommends webp
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Check every clip and write the plan: one "n<TAB>motion<TAB>durationMs" line per clip.
/usr/bin/python3 - "$clips" "$assets/data/words.json" "$art" "$work/plan.json" > "$work/plan.tsv" <<'PY'
import json
import os
import sys

clips_path, words_path, art, plan_path = sys.argv[1:5]
MOTIONS = ("chew", "sip", "sleep", "run", "jump", "dance", "wave", "clap")


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        sys.exit(f"make_clips: {path} does not exist")
    except (ValueError, UnicodeDecodeError) as e:
        sys.exit(f"make_clips: {path} is not valid JSON: {e}")


clips = load(clips_path)
words = load(words_path)
if not isinstance(clips, list):
    sys.exit(f"make_clips: {clips_path} must be a JSON array")
if not isinstance(words, list):
    sys.exit(f"make_clips: {words_path} must be a JSON array")

problems = []
plan = []
picture_of = {}
for number, clip in enumerate(clips, 1):
    where = f"{clips_path} entry {number}"
    if not isinstance(clip, dict):
        problems.append(f"{where}: expected an object")
        continue
    word, motion, duration = clip.get("word"), clip.get("motion"), clip.get("durationMs")
    if not isinstance(word, str) or not word:
        problems.append(f'{where}: "word" must be a Hebrew word')
        continue
    if motion not in MOTIONS:
        problems.append(f'{where} ({word}): "motion" must be one of {", ".join(MOTIONS)}, not {motion!r}')
    if type(duration) is not int or not 1000 <= duration <= 2000:
        problems.append(f'{where} ({word}): "durationMs" must be a whole number from 1000 to 2000, not {duration!r}')
    entries = [w for w in words if isinstance(w, dict) and w.get("word_hebrew") == word]
    if not entries:
        problems.append(f"{where}: the word {word} is missing from {words_path}")
        continue
    ids = [w["kivoru_id"] for w in entries if type(w.get("kivoru_id")) is int]
    if not ids:
        problems.append(f"{where}: the word {word} has no picture (no kivoru_id in {words_path})")
        continue
    n = ids[0]
    svg = os.path.join(art, f"{n}.svg")
    if not os.path.isfile(svg):
        problems.append(f"{where}: the word {word} has no picture: {svg} does not exist")
        continue
    if n in picture_of:
        problems.append(f"{where}: the word {word} has the same picture {n} as {picture_of[n]}")
        continue
    picture_of[n] = word
    plan.append({"id": n, "word": word, "motion": motion, "durationMs": duration})

if problems:
    for p in problems:
        print(f"make_clips: {p}", file=sys.stderr)
    sys.exit(f"make_clips: {len(problems)} problem(s) in {clips_path}; nothing was written")
with open(plan_path, "w", encoding="utf-8") as f:
    json.dump(plan, f, ensure_ascii=False)
for p in plan:
    print(f'{p["id"]}\t{p["motion"]}\t{p["durationMs"]}')
PY

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
animations="$assets/animations"
mkdir -p "$animations/posters" "$assets/data"
trap 'rm -rf "$work"; rm -f "$animations"/.*.webp.part "$animations"/posters/.*.png.part' EXIT

while IFS=$'\t' read -r id motion duration; do
  QT_QPA_PLATFORM=offscreen "$tool" clip "$art/$id.svg" "$motion" "$work/$id" \
    --size "$size" --frames "$frames" </dev/null >/dev/null
  # The frames share durationMs exactly: frame i lasts floor((i+1)D/F) - floor(iD/F) ms.
  args=(-loop 0 -lossy -q 80)
  for ((i = 0; i < frames; i++)); do
    args+=(-d $(((i + 1) * duration / frames - i * duration / frames)))
    args+=("$(printf '%s/%s/frame-%03d.png' "$work" "$id" "$i")")
  done
  if ! img2webp "${args[@]}" -o "$work/$id.webp" 2>"$work/img2webp.log"; then
    cat "$work/img2webp.log" >&2
    echo "make_clips: img2webp failed for $id ($motion)" >&2
    exit 1
  fi
  # Transparent animation background, as "bgColor": null says (img2webp writes opaque white).
  if ! webpmux -set bgcolor 0,0,0,0 "$work/$id.webp" -o "$animations/.$id.webp.part" 2>"$work/webpmux.log"; then
    cat "$work/webpmux.log" >&2
    echo "make_clips: webpmux failed for $id ($motion)" >&2
    exit 1
  fi
  mv -f "$animations/.$id.webp.part" "$animations/$id.webp"
  cp "$work/$id/frame-000.png" "$animations/posters/.$id.png.part"
  mv -f "$animations/posters/.$id.png.part" "$animations/posters/$id.png"
  echo "$animations/$id.webp: $motion, $duration ms, $frames frames, $size px"
done < "$work/plan.tsv"

/usr/bin/python3 - "$work/plan.json" "$assets/data/animated_pictograms.json" <<'PY'
import json
import os
import sys

plan_path, out_path = sys.argv[1:3]
with open(plan_path, encoding="utf-8") as f:
    plan = json.load(f)
rows = [{"id": p["id"], "word": p["word"], "hasAlpha": True, "bgColor": None,
         "durationMs": p["durationMs"]} for p in plan]
part = out_path + ".part"
with open(part, "w", encoding="utf-8") as f:
    json.dump(rows, f, ensure_ascii=False, indent=2)
    f.write("\n")
os.replace(part, out_path)
print(f"{out_path}: {len(rows)} animated pictograms")
PY
