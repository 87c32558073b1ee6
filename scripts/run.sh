#!/usr/bin/env bash
# Installs what is needed, builds Kivoru and its backend, starts the backend on loopback when
# none answers there yet, then starts the program. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kivoru kivoru-server

# A backend named by KIVORU_BACKEND_URL is the user's own; otherwise ours serves on loopback.
if [ -z "${KIVORU_BACKEND_URL:-}" ]; then
  backend=http://127.0.0.1:8765/api
  if ! curl -sf -o /dev/null "$backend/broadcast/current"; then
    # Detached, so it outlives this terminal; it keeps its own log in its data folder.
    setsid -f ./build/default/server/kivoru-server >/dev/null 2>&1 </dev/null
    for _ in $(seq 1 50); do
      curl -sf -o /dev/null "$backend/broadcast/current" && break
      sleep 0.2
    done
    curl -sf -o /dev/null "$backend/broadcast/current" ||
      echo "The backend did not start; Kivoru runs without it (see ~/.local/share/kivoru-server/server.log)." >&2
  fi
fi
exec ./build/default/host/kivoru "$@"
