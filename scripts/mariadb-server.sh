#!/bin/bash
# A throwaway MariaDB server for the tests.
#   scripts/mariadb-server.sh start       makes a folder, starts a server in it on a free loopback
#                                         port, loads tests/fixtures/mariadb-setup.sql and prints
#                                         the folder; "<folder>/env" then holds the ORRELIN_MARIADB_*
#                                         settings to source
#   scripts/mariadb-server.sh stop DIR    stops that server and removes its folder
# The server reads no option file of the system's and touches neither its service nor its data
# folder: data, socket, pid file and log all live in the new folder. It listens on 127.0.0.1 only;
# the test user logs in with a password, so a missing or wrong one is refused as on a real server.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setup_sql=$here/../tests/fixtures/mariadb-setup.sql

# The test user's password: a test-only setting, kept here and handed on through "<folder>/env".
db_user=orrelin
db_password=orrelin
db_database=orrelin
# As root the server runs as this unprivileged user (the one the PostgreSQL server uses too).
service_user=orrelintest
marker=.orrelin-mariadb-server

source "$here/server-folder.sh"

die() { echo "mariadb-server: $*" >&2; exit 1; }

# The administrator's client, over the folder's socket (root of the server, no password).
admin() {
    mariadb --no-defaults --default-character-set=utf8mb4 --socket="$dir/mysqld.sock" --user=root "$@"
}

server_pid() {
    [[ -s "$1/mysqld.pid" ]] && cat "$1/mysqld.pid"
}

start() {
    command -v mariadbd >/dev/null && command -v mariadb-install-db >/dev/null \
        || die "the MariaDB server programs are not installed (Debian package mariadb-server-core)"
    command -v mariadb >/dev/null || die "the MariaDB client is not installed (Debian package mariadb-client-core)"
    [[ -r "$setup_sql" ]] || die "missing $setup_sql"
    make_server_folder orrelin-mariadb

    # Small and unsafe on a crash, which a throwaway server may be: it starts in about a second.
    local options=(--no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid"
                   --log-error="$dir/server.log" --bind-address=127.0.0.1 --skip-name-resolve
                   --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci
                   --innodb-buffer-pool-size=32M --innodb-log-file-size=16M
                   --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0
                   --max-connections=300 --performance-schema=OFF
                   --tmpdir="$dir/tmp"
                   # A statement that runs away (a test's fault) fails in seconds, not at the
                   # test's own time limit.
                   --max-statement-time=15)
    mkdir -p "$dir/tmp"
    if ((EUID == 0)); then chown "$service_user:" "$dir/tmp"; fi
    # Its temporary tables in the folder too: not beside those of other servers in /tmp.
    (cd "$dir" && as_owner mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" \
        --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
        >"$dir/install.log" 2>&1) || { cat "$dir/install.log" >&2; die "mariadb-install-db failed"; }

    local port= tries pid i bound
    for tries in $(seq 1 25); do
        port=$((20000 + RANDOM % 40000))
        port_in_use "$port" && { port=; continue; }
        rm -f "$dir/server.log"
        # Nothing of it may hold this script's output open: a caller reads that to its end.
        (cd "$dir" && as_owner setsid mariadbd "${options[@]}" --port="$port") </dev/null >/dev/null 2>&1 &
        bound=1
        for i in $(seq 1 600); do
            admin --execute='SELECT 1' >/dev/null 2>&1 && break 2
            if grep -q "Address already in use\|Do you already have another server running" \
                    "$dir/server.log" 2>/dev/null; then
                bound=
                break
            fi
            if grep -q "\[ERROR\] Aborting" "$dir/server.log" 2>/dev/null; then
                cat "$dir/server.log" >&2
                die "the server did not start"
            fi
            sleep 0.05
        done
        [[ -z "$bound" ]] || { cat "$dir/server.log" >&2 || true; die "the server did not answer within 30 s"; }
        # Another program took the port first: wait for this server to give up, then try another.
        pid=$(server_pid "$dir" || true)
        [[ -z "$pid" ]] || kill "$pid" 2>/dev/null || true
        wait || true
        port=
    done
    [[ -n "$port" ]] || { cat "$dir/server.log" >&2 || true; die "found no free port"; }
    echo "$port" >"$dir/port"

    # Only the test user logs in over TCP; the administrator keeps to the folder's socket.
    admin <<SQL
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host <> 'localhost');
FLUSH PRIVILEGES;
CREATE DATABASE $db_database CHARACTER SET utf8mb4;
CREATE USER '$db_user'@'%' IDENTIFIED BY '$db_password';
GRANT ALL PRIVILEGES ON *.* TO '$db_user'@'%';
SQL
    admin --database="$db_database" <"$setup_sql"

    cat >"$dir/env" <<ENV
export ORRELIN_MARIADB_HOST=127.0.0.1
export ORRELIN_MARIADB_PORT=$port
export ORRELIN_MARIADB_USER=$db_user
export ORRELIN_MARIADB_PASSWORD=$db_password
export ORRELIN_MARIADB_DATABASE=$db_database
ENV
    chmod 644 "$dir/env"
    trap - EXIT
    echo "$dir"
}

stop() {
    local dir=${1:-} pid i
    [[ -n "$dir" && -f "$dir/$marker" ]] || die "stop: $dir is not a folder made by $0 start"
    pid=$(server_pid "$dir" || true)
    if [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; then
        for i in $(seq 1 300); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
    fi
    rm -rf "$dir"
}

case "${1:-}" in
    start) start ;;
    stop) stop "${2:-}" ;;
    *) echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
