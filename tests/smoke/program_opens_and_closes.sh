#!/usr/bin/env bash
# Starts the program on a new, empty data folder, lets it run its start-up and close its window
# by itself, and fails when it ends with a failure status or made no store in that folder.
# Usage: program_opens_and_closes.sh <program> [quit after ms]
set -u

program=$1
# The store is made by the splash's start-up sequence a few milliseconds after the window
# opens; the margin is for loaded build machines.
quit_after_ms=${2:-1000}

data=$(mktemp -d) || exit 1
trap 'rm -rf "$data"' EXIT

QT_QPA_PLATFORM=offscreen KIVORU_QUIT_AFTER_MS=$quit_after_ms KIVORU_DATA_DIR=$data "$program"
status=$?
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status" >&2
  exit 1
fi
if [ ! -s "$data/kivoru.sqlite" ]; then
  echo "the program made no store (kivoru.sqlite) in $data" >&2
  exit 1
fi
echo "the program opened, made its store and closed"
