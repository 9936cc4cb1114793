#!/bin/bash
# `make test`: builds everything with the sanitizers into build-test/ (and the program alone
# without them into build-valgrind/), starts a PostgreSQL and a MariaDB server of its own (and
# an X server for the tests that need a real display), runs ctest and always stops the
# servers, passing ctest's exit status on.
# `make tsan` (scripts/run-tests.sh tsan): the same for the tests of the run's worker thread
# only, built with ThreadSanitizer into build-tsan/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-all}
wrap=()
case "$mode" in
    all)
        build=${ORRELIN_TEST_BUILD_DIR:-$root/build-test}
        # The program once more without sanitizers (memcheck and the sanitizers do not mix),
        # for the Valgrind test: only the program, in a folder of its own.
        memcheck_build=${ORRELIN_MEMCHECK_BUILD_DIR:-$root/build-valgrind}
        "$root/scripts/build.sh" "$memcheck_build" Debug -DORRELIN_TESTS=OFF -DORRELIN_BENCH=OFF -- orrelin
        "$root/scripts/build.sh" "$build" Debug -DORRELIN_SANITIZE=ON -DORRELIN_TESTS=ON -DORRELIN_BENCH=OFF \
            -DORRELIN_MEMCHECK_PROGRAM="$memcheck_build/orrelin"
        ;;
    tsan)
        build=${ORRELIN_TSAN_BUILD_DIR:-$root/build-tsan}
        # ThreadSanitizer's runtime cannot place its shadow memory among the randomised
        # mappings of some kernels; without address randomisation it can.
        if ! "$root/scripts/tsan-probe.sh"; then
            wrap=(setarch "$(uname -m)" -R)
            echo "ThreadSanitizer runs with address randomisation off (setarch -R)."
        fi
        # Building runs the test program too, to list its tests.
        "${wrap[@]}" "$root/scripts/build.sh" "$build" Debug -DORRELIN_TSAN=ON -DORRELIN_TESTS=ON \
            -DORRELIN_BENCH=OFF -- test_tsan
        ;;
    *)
        echo "usage: $0 [all|tsan]" >&2
        exit 2
        ;;
esac

pg_dir=
mariadb_dir=
xvfb_pid=
cleanup() {
    [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
    [[ -z "$pg_dir" ]] || "$root/scripts/pg-server.sh" stop "$pg_dir" || true
    [[ -z "$mariadb_dir" ]] || "$root/scripts/mariadb-server.sh" stop "$mariadb_dir" || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

pg_dir=$("$root/scripts/pg-server.sh" start)
# shellcheck source=/dev/null
source "$pg_dir/env"
echo "PostgreSQL for the tests: 127.0.0.1:$ORRELIN_PG_PORT"
mariadb_dir=$("$root/scripts/mariadb-server.sh" start)
# shellcheck source=/dev/null
source "$mariadb_dir/env"
echo "MariaDB for the tests: 127.0.0.1:$ORRELIN_MARIADB_PORT"
# Tests that need a server fail rather than skip when it is missing.
export ORRELIN_PG_REQUIRED=1 ORRELIN_MARIADB_REQUIRED=1

# Tests run offscreen; a test that needs a real X display (OpenGL, real message boxes)
# finds one here, and fails rather than skips when there is none.
export ORRELIN_DISPLAY_REQUIRED=1
if command -v Xvfb >/dev/null; then
    display_file=$(mktemp)
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [[ -s "$display_file" ]] && break
        sleep 0.1
    done
    if [[ -s "$display_file" ]]; then
        export ORRELIN_TEST_DISPLAY=:$(tr -d '[:space:]' <"$display_file")
    fi
    rm -f "$display_file"
fi

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

jobs=${ORRELIN_JOBS:-$(nproc)}
status=0
# ORRELIN_CTEST_ARGS narrows a run while working, e.g. ORRELIN_CTEST_ARGS="-R Splash".
read -r -a extra <<<"${ORRELIN_CTEST_ARGS:-}"
ctest=("${wrap[@]}" ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "${extra[@]}")
# A session bus of the run's own, as a desktop session has.
if command -v dbus-run-session >/dev/null; then
    dbus-run-session -- "${ctest[@]}" || status=$?
else
    "${ctest[@]}" || status=$?
fi
exit "$status"
