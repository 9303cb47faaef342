#!/usr/bin/env bash
# Sets up, builds the program and its database tool (nothing else), creates the database folder
# on first use, and starts Tivelmar.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh tivelmar tivelmar-db
root="${TIVELMAR_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/tivelmar}"
if [ -z "$(find "$root" -maxdepth 3 -ipath "$root/d/dirizazuvize/bancodedados" 2>/dev/null)" ]; then
    build/tools/db/tivelmar-db init
fi
exec build/src/app/tivelmar
