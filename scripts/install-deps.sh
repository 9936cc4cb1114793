#!/bin/bash
# Installs the Debian packages Orrelin needs, and only those that are missing.
#   scripts/install-deps.sh run     what `make run` needs (build and start the program)
#   scripts/install-deps.sh test    what `make test` needs (adds googletest, PostgreSQL, MariaDB, Xvfb,
#                                   valgrind)
#   scripts/install-deps.sh bench   what `make bench` needs (nothing beyond `run` today)
#   scripts/install-deps.sh fuzz    what `make fuzz` needs (adds clang and libFuzzer's runtime)
#   scripts/install-deps.sh deb     what `make deb` needs (adds the Debian packaging tools and checks)
# Safe to run again: with everything present it only checks and returns.
set -euo pipefail

build_packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-qpa-plugins libgl-dev libxcb1-dev
    unixodbc unixodbc-dev odbcinst
    libsecret-1-dev
    # The query history's database.
    libsqlite3-dev
)
run_packages=(
    libsqliteodbc odbc-postgresql sqlite3
    libgl1-mesa-dri fonts-liberation2 fonts-dejavu-core dbus
    xdg-utils shared-mime-info desktop-file-utils
)
bench_packages=(
)
fuzz_packages=(
    # clang with libFuzzer and the sanitizers' runtimes.
    clang-14 libclang-rt-14-dev
)
deb_packages=(
    debhelper dpkg-dev fakeroot lintian
    # The checks of the desktop entry and of the AppStream metainfo.
    desktop-file-utils appstream
    # The scalable icon drawn, to compare with the 48x48 one.
    librsvg2-bin
)
test_packages=(
    googletest libgtest-dev
    postgresql
    # The MariaDB server and client programs without the system service that mariadb-server
    # would set up and start: the tests run a server of their own (scripts/mariadb-server.sh).
    mariadb-server-core mariadb-client-core odbc-mariadb
    xvfb xauth
    # A private secret store on the tests' own session bus.
    gnome-keyring
    # The end-to-end test: the accessibility bus and its Python bindings, key presses, screenshots.
    at-spi2-core python3-pyatspi xdotool imagemagick
    # The same walk through the program under memcheck.
    valgrind
    poppler-utils
    libxml2-utils man-db
)

want=("${build_packages[@]}" "${run_packages[@]}")
case "${1:-run}" in
    run) ;;
    bench) want+=("${bench_packages[@]}") ;;
    test) want+=("${test_packages[@]}" "${deb_packages[@]}") ;;
    deb) want+=("${deb_packages[@]}") ;;
    fuzz) want+=("${fuzz_packages[@]}") ;;
    all) want+=("${bench_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}" "${deb_packages[@]}") ;;
    *) echo "usage: $0 [run|test|bench|fuzz|deb|all]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${want[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

if ((EUID != 0)); then
    {
        echo "Orrelin needs these Debian packages, which are not installed: ${missing[*]}."
        echo "Install them as root, then run the same make command again:"
        echo "    sudo apt-get update && sudo apt-get install -y ${missing[*]}"
    } >&2
    exit 1
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
