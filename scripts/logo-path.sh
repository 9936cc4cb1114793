#!/bin/bash
# Points the profile entry "PathToExecutable" (section "Install") at the folder of the built
# program, where the build puts the about box's logo "ZAF.bmp", when the profile has no such
# entry yet. The program only reads the entry and puts "ZAF.bmp" right after it, so the folder
# is written with its trailing "/".
#   usage: scripts/logo-path.sh BUILD_DIR
#   profile: ${XDG_CONFIG_HOME:-~/.config}/Varnholt Systems, Inc/Orrelin.conf
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
config_home=${XDG_CONFIG_HOME:-}
[[ -n "$config_home" ]] || config_home=$HOME/.config
profile="$config_home/Varnholt Systems, Inc/Orrelin.conf"

# Any entry already there is the user's (or an installer's): keep it.
if [[ -f "$profile" ]] && awk '
        /^\[/ { section = $0; next }
        section == "[Install]" && /^[ \t]*PathToExecutable[ \t]*=/ { found = 1 }
        END { exit !found }' "$profile"; then
    exit 0
fi

value=$build/
# The profile's own quoting for a value with characters it treats specially.
if [[ "$value" =~ [\;,\"=\\] || "$value" =~ ^[[:space:]] || "$value" =~ [[:space:]]$ ]]; then
    value=${value//\\/\\\\}
    value="\"${value//\"/\\\"}\""
fi

mkdir -p "$(dirname "$profile")"
tmp=$(mktemp "$profile.XXXXXX")
trap 'rm -f "$tmp"' EXIT
if [[ -f "$profile" ]] && grep -q '^\[Install\][[:space:]]*$' "$profile"; then
    awk -v line="PathToExecutable=$value" '
        { print }
        /^\[Install\][ \t]*$/ && !done { print line; done = 1 }' "$profile" >"$tmp"
else
    { [[ ! -s "$profile" ]] || { cat "$profile"; echo; }
      printf '[Install]\nPathToExecutable=%s\n' "$value"; } >"$tmp"
fi
mv "$tmp" "$profile"
trap - EXIT
echo "The about box's logo is looked for in $build/"
