#!/bin/bash
# `make deb`: builds the Debian package orrelin_<version>_<arch>.deb from the tree with
# dpkg-buildpackage and the tree's debian/ folder. It builds in a copy of the tree's files under
# BUILD_DIR (build-deb/), which also receives the package, so the tree itself stays as it is; the
# copy's own build folder is kept, and the next package compiles only what changed.
#   usage: scripts/make-deb.sh [BUILD_DIR]      the package's path is the last line printed
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build-deb}

# The version is the project's (what `orrelin --version` prints); the changelog must agree.
version=$(sed -n 's/^project(Orrelin VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
packaged=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [[ -z "$version" || "$packaged" != "$version" ]]; then
    echo "debian/changelog is at version '$packaged' but the project (CMakeLists.txt) at '$version':" >&2
    echo "add an entry for $version to debian/changelog (dch -v $version)." >&2
    exit 1
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
src=$out/orrelin-$version
mkdir -p "$src"
# A fresh copy of the tree's files (committed or not, but not those git ignores), keeping their
# times, beside the kept build folder obj-*.
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard --deduplicate \
        | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' - \
        | tar --null -T - -cf -) | tar -C "$src" -xf -
else
    tar -C "$root" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$src" -xf -
fi

jobs=${ORRELIN_JOBS:-$(nproc)}
rm -f "$out"/orrelin_"$version"_*.deb
# No clean first (-nc), so that the kept build folder is reused.
(cd "$src" && dpkg-buildpackage -us -uc -b -nc -j"$jobs") >"$out/build.log" 2>&1 \
    || { tail -n 40 "$out/build.log" >&2; echo "The package build failed: $out/build.log" >&2; exit 1; }
deb=$(ls "$out"/orrelin_"$version"_"$(dpkg-architecture -qDEB_HOST_ARCH)".deb)
echo "$deb"
