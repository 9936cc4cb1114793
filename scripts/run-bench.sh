#!/bin/bash
# `make bench`: builds the benchmarks without sanitizers (build-bench/) and runs orrelin_bench
# in a private environment (its own HOME, XDG folders and ODBC configuration). Arguments go
# to the program.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORRELIN_BENCH_BUILD_DIR:-$root/build-bench}

"$root/scripts/build.sh" "$build" Release -DORRELIN_SANITIZE=OFF -DORRELIN_TESTS=OFF -DORRELIN_BENCH=ON -- orrelin_bench

work=$(mktemp -d /tmp/orrelin-bench-XXXXXX)
pg_dir=
mariadb_dir=
cleanup() {
    [[ -z "$pg_dir" ]] || "$root/scripts/pg-server.sh" stop "$pg_dir" || true
    [[ -z "$mariadb_dir" ]] || "$root/scripts/mariadb-server.sh" stop "$mariadb_dir" || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work"/{home,config,data,cache,odbc,runtime}
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
# The machine's drivers, no data sources: the benchmark makes its own.
cp /etc/odbcinst.ini "$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
: >"$work/home/.odbc.ini"
export ODBCSYSINI=$work/odbc ODBCINI=$work/home/.odbc.ini
export ORRELIN_BENCH_DIR=$work ORRELIN_SAMPLE_SQL_DIR=$root/res/sample
export QT_QPA_PLATFORM=offscreen TMPDIR=$work
unset DISPLAY WAYLAND_DISPLAY

# A PostgreSQL server of the benchmark's own, as the tests have.
pg_dir=$("$root/scripts/pg-server.sh" start)
# shellcheck source=/dev/null
source "$pg_dir/env"
# And a MariaDB server, for the cancel's latency.
mariadb_dir=$("$root/scripts/mariadb-server.sh" start)
# shellcheck source=/dev/null
source "$mariadb_dir/env"

status=0
(cd "$work" && "$build/bench/orrelin_bench" "$@") || status=$?
exit "$status"
