#!/usr/bin/env bash
# Throwaway PostgreSQL servers for the tests, from Debian's postgresql package. Each server has its
# data and its Unix socket in one folder (no TCP port) and trusts whoever reaches that socket, which
# only its owner and root can. PostgreSQL refuses to run as root: as root the servers run as nobody.
#
#   test_postgres.sh setup BASE      one initdb, then the servers BASE/shared and BASE/outage, started
#   test_postgres.sh teardown BASE   both stopped, BASE removed
#   test_postgres.sh stop DIR        one server stopped (fast: its sessions are ended, as in an outage)
#   test_postgres.sh start DIR       one server started again
#   test_postgres.sh freeze DIR      one server and its processes stopped where they are (SIGSTOP)
#   test_postgres.sh thaw DIR        and let go on (SIGCONT)
#
# The tests reach a server as postgresql://kennwerk@/postgres?host=DIR (tests/support/test_postgres.h).
set -euo pipefail

bin=${KENNWERK_PG_BIN:-}
if [ -z "$bin" ]; then
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
if [ ! -x "$bin/pg_ctl" ]; then
    echo "test_postgres.sh: PostgreSQL's programs are missing (tools/install-deps.sh installs postgresql)" >&2
    exit 1
fi

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

start() {
    local dir=$1
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -s start || {
        echo "test_postgres.sh: the server in $dir did not start:" >&2
        tail -n 20 "$dir/server.log" >&2 || true
        return 1
    }
}

stop() {
    local dir=$1
    [ -f "$dir/data/postmaster.pid" ] || return 0
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 -s stop
}

# The server and every process it started, stopped where they are (SIGSTOP) or let go on (SIGCONT):
# a server that freezes keeps its socket open and answers nothing.
signal_all() {
    local dir=$1 signal=$2
    [ -f "$dir/data/postmaster.pid" ] || return 0
    local pid
    pid=$(head -n 1 "$dir/data/postmaster.pid")
    kill "-$signal" "$pid" $(pgrep -P "$pid") 2>/dev/null || true
}

teardown() {
    local base=$1
    [ -d "$base" ] || return 0
    for dir in "$base"/shared "$base"/outage; do
        signal_all "$dir" CONT # a test that failed while it held the server frozen
        [ -d "$dir/data" ] && { stop "$dir" || as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -s stop || true; }
    done
    rm -rf "$base"
}

setup() {
    local base=$1
    teardown "$base" # what a run that was killed left behind
    mkdir -m 700 "$base"
    [ "$(id -u)" -eq 0 ] && chown nobody: "$base"
    as_owner "$bin/initdb" -D "$base/template" -U kennwerk --auth=trust --no-sync -E UTF8 --locale=C >"$base/initdb.log" 2>&1 || {
        cat "$base/initdb.log" >&2
        return 1
    }
    for name in shared outage; do
        local dir=$base/$name
        as_owner mkdir -m 700 "$dir"
        as_owner cp -a "$base/template" "$dir/data"
        # Durability is not under test: without fsync a test's databases are made in milliseconds.
        as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0700
fsync = off
full_page_writes = off
max_connections = 200
CONF
        start "$dir"
    done
}

case "${1:-}" in
    setup) setup "$2" ;;
    teardown) teardown "$2" ;;
    start) start "$2" ;;
    stop) stop "$2" ;;
    freeze) signal_all "$2" STOP ;;
    thaw) signal_all "$2" CONT ;;
    *) echo "usage: test_postgres.sh setup|teardown BASE, or start|stop|freeze|thaw DIR" >&2; exit 2 ;;
esac
