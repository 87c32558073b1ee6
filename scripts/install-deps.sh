#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Kivoru needs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config clang-format clang-tidy git python3
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev qt6-multimedia-dev
  libqt6opengl6-dev qt6-l10n-tools qt6-tools-dev-tools
  qt6-qpa-plugins libgl1-mesa-dev qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libespeak-ng-dev espeak-ng-data
  libcpp-httplib-dev libsodium-dev libicu-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core fonts-noto-core
  xvfb xauth imagemagick curl
  # The spelling check of the built-in words (tests/assets/vocabulary_rules_test.py).
  hunspell hunspell-he hunspell-ar hunspell-en-us
  qt6-image-formats-plugins
  # Qt 6.4's media player on Linux decodes and plays through GStreamer: playbin and the audio
  # converters (base), WAV and MP3 (good: wavparse, mpg123) and the sound server's sink.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
