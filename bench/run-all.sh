#!/bin/bash
# Builds the Release tree and runs every benchmark, then prints one table of their ratios (each
# benchmark prints "RATIO|measure|ours|anchor|ratio|goal" lines; see bench/benchrun.h).
#
#   bench/run-all.sh [--quick]
#
# --quick runs the sizes that take seconds, not minutes (no million-row tables).
# TIVELMAR_BENCH_PG: a libpq connection string of a user who may create databases; with it the
# server benchmarks (bench_pg, bench_pgbackup, bench_pgreport, bench_pgfind) run too.
# TIVELMAR_BENCH_BUILD: the build tree to use (default build-rel beside this script's folder).
# The full output of every benchmark goes to $BUILD/bench-logs/.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TIVELMAR_BENCH_BUILD:-$here/build-rel}"
quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j4 --target tivelmar-db tivelmar bench_export bench_startup bench_startupprogram bench_barewindow \
    bench_bindnow bench_startupprogram_lazy bench_report bench_backup bench_cursor bench_find bench_lookup bench_delete bench_promotion bench_pg \
    bench_pgbackup bench_pgreport bench_pgfind > /dev/null

logs="$build/bench-logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen

run() {
    local name="$1"
    shift
    echo "running $name $*" >&2
    if ! "$build/bench/$name" "$@" > "$logs/$name.log" 2>&1; then
        echo "RATIO|$name failed (see $logs/$name.log)|-|-|-|-" >> "$logs/$name.log"
    fi
}

if ((quick)); then
    run bench_export 100000
    run bench_startup 100000
    run bench_backup 100000
    run bench_cursor 600000
    run bench_find 100000
else
    run bench_export
    run bench_startup
    run bench_backup
    run bench_cursor
    run bench_find
fi
run bench_report
run bench_bindnow
run bench_lookup
run bench_delete
run bench_promotion
if [[ -n "${TIVELMAR_BENCH_PG:-}" ]]; then
    if ((quick)); then
        run bench_pg 100000
        run bench_pgbackup 100000
        run bench_pgreport 200000 500000
        run bench_pgfind 100000
    else
        run bench_pg
        run bench_pgbackup
        run bench_pgreport
        run bench_pgfind
    fi
fi

echo
echo "| measure | ours | anchor | ratio | goal | met |"
echo "|---|---:|---:|---:|---|---|"
cat "$logs"/*.log | grep '^RATIO|' | while IFS='|' read -r _ measure ours anchor ratio goal; do
    met="-"
    if [[ "$goal" == "<= "* && "$ratio" != "-" ]]; then
        if awk -v r="$ratio" -v g="${goal#<= }" 'BEGIN { exit !(r <= g) }'; then met="yes"; else met="no"; fi
    fi
    echo "| $measure | $ours | $anchor | $ratio | $goal | $met |"
done
