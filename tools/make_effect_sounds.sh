#!/usr/bin/env bash
# Synthesises the two sounds of the game effects into assets/sounds with sox and encodes them
# with lame: "drumroll.mp3" (a snare roll that swells over 2 s) and "tada.mp3" (a bright major
# chord of about 1.2 s). Nothing is sampled; the build and the tests never run this.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in sox lame; do
  command -v "$tool" >/dev/null || apt-get install -y --no-install-recommends "$tool"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=assets/sounds
mkdir -p "$out"
rate=44100

# Drum roll: pink noise struck 22 times a second, shaped like a snare, swelling to the end.
sox -n -r $rate -c 1 "$work/roll.wav" synth 2.0 pinknoise \
  tremolo 22 95 highpass 250 lowpass 7000 fade q 1.7 2.0 0.08 gain -n -4
lame --quiet -V 4 "$work/roll.wav" "$out/drumroll.mp3"

# Fanfare: C major (C5 E5 G5 C6) on saw waves, a quick attack and a long fall.
for note in 523.25 659.25 783.99 1046.50; do
  sox -n -r $rate -c 1 "$work/note-$note.wav" synth 1.2 sawtooth "$note" gain -12
done
sox -m "$work"/note-*.wav "$work/chord.wav" lowpass 3200 fade t 0.015 1.2 0.7 gain -n -3
lame --quiet -V 4 "$work/chord.wav" "$out/tada.mp3"
echo "$out/drumroll.mp3 $out/tada.mp3"
