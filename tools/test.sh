#!/usr/bin/env bash
# Sets up and runs every test headless. When Debian's postgresql package is there, a throwaway
# PostgreSQL cluster runs for the duration (TIVELMAR_TEST_PG tells the tests where); without it the
# server's tests skip.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export QT_QPA_PLATFORM=offscreen

if ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
    pgdir=$(mktemp -d /tmp/tivelmar-pg.XXXXXX)
    cleanup() {
        bash tools/pgcluster.sh stop "$pgdir" || true
        rm -rf "$pgdir"
    }
    trap cleanup EXIT
    TIVELMAR_TEST_PG=$(bash tools/pgcluster.sh start "$pgdir")
    export TIVELMAR_TEST_PG
    echo "PostgreSQL test cluster: $TIVELMAR_TEST_PG"
else
    unset TIVELMAR_TEST_PG
    echo "PostgreSQL is not installed: the server's tests skip."
fi

ctest --test-dir build --output-on-failure -j "$(nproc)"

# The academy's desks run in Brazilian Portuguese, where the system words its errors and writes
# numbers its own way: the whole suite runs again under that locale, compiled into the build tree
# so that no system locale has to be made.
mkdir -p build/locales
localedef -i pt_BR -f UTF-8 build/locales/pt_BR.UTF-8 2>/dev/null || [ -d build/locales/pt_BR.UTF-8 ]
echo "The tests again under pt_BR.UTF-8"
LOCPATH="$PWD/build/locales" LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 \
    ctest --test-dir build --output-on-failure -j "$(nproc)"
