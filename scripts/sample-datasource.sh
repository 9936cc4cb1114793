#!/bin/bash
# Makes the sample database and, on a machine with no ODBC data source at all, a user data
# source "Orrelin Sample" for it, so that the program has something to connect to.
#   database:    ${XDG_DATA_HOME:-~/.local/share}/orrelin/sample.db, built from res/sample/*.sql
#                when it does not exist yet (an existing one, maybe changed by the user, is kept)
#   data source: Driver=SQLite3, added through odbcinst to the user's ODBC file; nothing is
#                added when any user or system data source exists already
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sql_dir=$here/../res/sample
dsn="Orrelin Sample"

data_home=${XDG_DATA_HOME:-}
[[ -n "$data_home" ]] || data_home=$HOME/.local/share
db=$data_home/orrelin/sample.db

if [[ ! -f "$db" ]]; then
    mkdir -p "$(dirname "$db")"
    tmp=$(mktemp "$db.XXXXXX")
    trap 'rm -f "$tmp"' EXIT
    cat "$sql_dir"/*.sql | sqlite3 -bail "$tmp" >/dev/null
    mv "$tmp" "$db"
    trap - EXIT
    echo "Made the sample database $db"
fi

# odbcinst prints its complaint about "no data sources" on standard output: count the sections.
existing=$(odbcinst -q -s 2>/dev/null | grep -c '^\[' || true)
if ((existing > 0)); then
    exit 0
fi
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
    echo "The ODBC driver \"SQLite3\" is not registered (Debian package libsqliteodbc); no sample data source made." >&2
    exit 0
fi

template=$(mktemp)
trap 'rm -f "$template"' EXIT
cat >"$template" <<INI
[$dsn]
Description=Orrelin sample database
Driver=SQLite3
Database=$db
NoCreat=1
StepAPI=1
INI
odbcinst -i -s -h -f "$template" >/dev/null
echo "Added the user ODBC data source \"$dsn\" ($db)"

# Let the first start connect to it: the program reconnects to the profile's "LastDatabase",
# which a new user does not have yet. An existing entry is left alone.
config_home=${XDG_CONFIG_HOME:-}
[[ -n "$config_home" ]] || config_home=$HOME/.config
profile="$config_home/Varnholt Systems, Inc/Orrelin.conf"
if [[ ! -f "$profile" ]] || ! grep -q '^LastDatabase=' "$profile"; then
    mkdir -p "$(dirname "$profile")"
    if [[ -f "$profile" ]] && grep -q '^\[Database\]$' "$profile"; then
        sed -i "/^\[Database\]\$/a LastDatabase=$dsn" "$profile"
    else
        [[ ! -s "$profile" ]] || echo >>"$profile"
        printf '[Database]\nLastDatabase=%s\n' "$dsn" >>"$profile"
    fi
fi
