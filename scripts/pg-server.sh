#!/bin/bash
# A throwaway PostgreSQL server for the tests and benchmarks.
#   scripts/pg-server.sh start       makes a folder, starts a server in it on a free loopback
#                                    port, loads tests/fixtures/pg-setup.sql and prints the folder;
#                                    "<folder>/env" then holds the ORRELIN_PG_* settings to source
#   scripts/pg-server.sh stop DIR    stops that server and removes its folder
#   scripts/pg-server.sh halt DIR    stops it at once, as a crash would (the folder stays)
#   scripts/pg-server.sh resume DIR  starts a halted server again on its port
# The server listens on 127.0.0.1 only; its unix socket lives in the folder. TCP logins need a
# password (scram-sha-256), so a wrong one is refused as on a real server.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setup_sql=$here/../tests/fixtures/pg-setup.sql

# The test role's password: a test-only setting, kept here and handed on through "<folder>/env".
pg_user=orrelin
pg_password=orrelin
pg_database=orrelin
pg_template=orrelin_template
# initdb and postgres refuse to run as root; root runs them as this unprivileged user.
service_user=orrelintest
marker=.orrelin-pg-server

source "$here/server-folder.sh"

die() { echo "pg-server: $*" >&2; exit 1; }

find_bindir() {
    if [[ -n "${ORRELIN_PG_BINDIR:-}" ]]; then
        echo "$ORRELIN_PG_BINDIR"
        return
    fi
    local dir
    dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [[ -x "$dir/initdb" ]] || dir=$(dirname "$(command -v initdb 2>/dev/null || echo /nonexistent/x)")
    [[ -x "$dir/initdb" ]] || die "the PostgreSQL server programs (initdb, pg_ctl) are not installed (Debian package postgresql)"
    echo "$dir"
}

start() {
    local bindir dir port tries
    bindir=$(find_bindir)
    [[ -r "$setup_sql" ]] || die "missing $setup_sql"
    make_server_folder orrelin-pg

    as_owner "$bindir/initdb" --pgdata="$dir/data" --username=postgres --encoding=UTF8 --locale=C \
        --auth-local=trust --auth-host=scram-sha-256 --no-sync >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
max_connections = 300
shared_buffers = 32MB
fsync = off
synchronous_commit = off
full_page_writes = off
password_encryption = 'scram-sha-256'
CONF

    for tries in $(seq 1 25); do
        port=$((20000 + RANDOM % 40000))
        port_in_use "$port" && continue
        if as_owner "$bindir/pg_ctl" --pgdata="$dir/data" --log="$dir/server.log" --wait --timeout=60 \
                --options="-c port=$port" start >/dev/null 2>&1; then
            break
        fi
        grep -q "could not bind\|could not create listen socket\|Address already in use" "$dir/server.log" 2>/dev/null \
            || { cat "$dir/server.log" >&2 || true; die "the server did not start"; }
        port=
    done
    [[ -n "$port" ]] || die "found no free port"
    echo "$port" >"$dir/port"

    local admin=("$bindir/psql" --no-psqlrc --quiet -v ON_ERROR_STOP=1 --host="$dir" --port="$port")
    PGOPTIONS='-c client_min_messages=warning' "${admin[@]}" --username=postgres --dbname=postgres <<SQL >/dev/null
CREATE ROLE $pg_user LOGIN CREATEDB PASSWORD '$pg_password';
CREATE DATABASE $pg_template OWNER $pg_user;
SQL
    PGOPTIONS='-c client_min_messages=warning' "${admin[@]}" --username="$pg_user" --dbname="$pg_template" \
        --file="$setup_sql" >/dev/null
    # The template takes no connections, so copying it for a scratch database never waits.
    PGOPTIONS='-c client_min_messages=warning' "${admin[@]}" --username=postgres --dbname=postgres <<SQL >/dev/null
CREATE DATABASE $pg_database OWNER $pg_user TEMPLATE $pg_template;
ALTER DATABASE $pg_template WITH IS_TEMPLATE true ALLOW_CONNECTIONS false;
SQL

    cat >"$dir/env" <<ENV
export ORRELIN_PG_HOST=127.0.0.1
export ORRELIN_PG_PORT=$port
export ORRELIN_PG_USER=$pg_user
export ORRELIN_PG_PASSWORD=$pg_password
export ORRELIN_PG_DATABASE=$pg_database
export ORRELIN_PG_TEMPLATE=$pg_template
ENV
    chmod 644 "$dir/env"
    trap - EXIT
    echo "$dir"
}

stop() {
    local dir=${1:-}
    [[ -n "$dir" && -f "$dir/$marker" ]] || die "stop: $dir is not a folder made by $0 start"
    if [[ -f "$dir/data/postmaster.pid" ]]; then
        local bindir
        bindir=$(find_bindir)
        as_owner "$bindir/pg_ctl" --pgdata="$dir/data" --wait --timeout=30 --mode=fast stop >/dev/null 2>&1 \
            || as_owner "$bindir/pg_ctl" --pgdata="$dir/data" --wait --timeout=30 --mode=immediate stop >/dev/null 2>&1 \
            || true
    fi
    rm -rf "$dir"
}

# For tests of a server that goes away: an immediate stop breaks every session at once.
halt() {
    local dir=${1:-}
    [[ -n "$dir" && -f "$dir/$marker" ]] || die "halt: $dir is not a folder made by $0 start"
    as_owner "$(find_bindir)/pg_ctl" --pgdata="$dir/data" --wait --timeout=30 --mode=immediate stop >/dev/null
}

resume() {
    local dir=${1:-}
    [[ -n "$dir" && -f "$dir/$marker" && -f "$dir/port" ]] || die "resume: $dir is not a folder made by $0 start"
    as_owner "$(find_bindir)/pg_ctl" --pgdata="$dir/data" --log="$dir/server.log" --wait --timeout=60 \
        --options="-c port=$(cat "$dir/port")" start >/dev/null
}

case "${1:-}" in
    start) start ;;
    stop) stop "${2:-}" ;;
    halt) halt "${2:-}" ;;
    resume) resume "${2:-}" ;;
    *) echo "usage: $0 start | stop DIR | halt DIR | resume DIR" >&2; exit 2 ;;
esac
