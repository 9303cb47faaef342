#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and the benchmark, from Debian's postgresql package.
#
#   tools/pgcluster.sh start DIR   makes DIR (must not exist or be empty), runs initdb and pg_ctl in it,
#                                  listens only on a Unix socket in DIR (no TCP port), and prints the
#                                  libpq connection string of its database "tivelmar" (user "tivelmar")
#   tools/pgcluster.sh restart DIR restarts the running cluster (fast: its sessions are ended) and
#                                  waits until it takes connections again
#   tools/pgcluster.sh stop DIR    stops the cluster (DIR stays; remove it yourself)
#
# PostgreSQL refuses to run as root: as root, the cluster runs as the package's "postgres" user in a
# DIR that user owns, and the socket stays reachable for root. The user "tivelmar" (superuser) needs no
# password over the socket; other roles made by tests log in with a password (scram-sha-256).
set -euo pipefail

usage() {
    echo "usage: $0 start|restart|stop DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
command=$1
dir=$2

bindir=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then
        bindir=$candidate
        break
    fi
done
if [ -z "$bindir" ]; then
    echo "$0: PostgreSQL's initdb and pg_ctl are not installed (Debian package postgresql)" >&2
    exit 1
fi

# Runs a server program as the cluster's owner.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

case "$command" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ -n "$(ls -A "$dir")" ]; then
        echo "$0: $dir is not empty" >&2
        exit 1
    fi
    # The socket path must fit in a Unix socket address (107 bytes).
    if [ ${#dir} -gt 80 ]; then
        echo "$0: $dir is too long a path for the server's socket" >&2
        exit 1
    fi
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir"
        chmod 0755 "$dir"
        if ! runuser -u postgres -- test -w "$dir"; then
            echo "$0: the postgres user cannot reach $dir (a parent folder is closed to it)" >&2
            exit 1
        fi
    fi
    as_owner "$bindir/initdb" -D "$dir/data" -U tivelmar --auth-local=scram-sha-256 --auth-host=reject \
        -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
    # The superuser needs no password over the socket; every other role gives one.
    as_owner sh -c "{ echo 'local all tivelmar trust'; echo 'local all all scram-sha-256'; } >'$dir/data/pg_hba.conf'"
    as_owner sh -c "cat >>'$dir/data/postgresql.conf'" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0777
port = 5432
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
shared_buffers = 128MB
EOF
    if ! as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
        cat "$dir/server.log" >&2
        exit 1
    fi
    as_owner "$bindir/psql" -h "$dir" -U tivelmar -d postgres -X -q -c "CREATE DATABASE tivelmar" >/dev/null
    echo "host=$dir port=5432 dbname=tivelmar user=tivelmar"
    ;;
restart)
    dir=$(cd "$dir" && pwd)
    # The log file keeps the server off pg_ctl's output, which the caller may be waiting to close.
    if ! as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null; then
        tail -n 20 "$dir/server.log" >&2
        exit 1
    fi
    ;;
stop)
    dir=$(cd "$dir" && pwd)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    fi
    ;;
*)
    usage
    ;;
esac
