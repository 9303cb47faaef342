#!/usr/bin/env bash
# Sets up, creates the database folder on first use, and starts Tivelmar.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build/tools/db/tivelmar-db init --if-missing
exec build/src/app/tivelmar
