#!/bin/bash
# `make fuzz`: builds the ".orv" reader's fuzz target with clang, libFuzzer, AddressSanitizer
# and UBSan (build-fuzz/) and runs it in a private environment on a copy of the seed corpus
# (fuzz/corpus/orv), so the repository stays as it is.
#   FUZZ_SECONDS   how long to run (default 120)
#   FUZZ_MAX_LEN   the longest input tried, in bytes (default 4096)
#   FUZZ_KEEP=DIR  keep the grown corpus in DIR (a fresh folder) instead of throwing it away
# Arguments go to libFuzzer. Exits non-zero when the run finds a crash, a leak, a hang or an
# input that takes too much memory; the input is saved under build-fuzz/fuzz-artifacts/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORRELIN_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-120}
max_len=${FUZZ_MAX_LEN:-4096}

"$root/scripts/build.sh" "$build" RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DORRELIN_FUZZ=ON -DORRELIN_TESTS=OFF -DORRELIN_BENCH=OFF -- orv_fuzzer

# In memory where there is a tmpfs: every save and profile write syncs to disk.
shm=/dev/shm
[[ -d $shm && -w $shm ]] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d "$shm/orrelin-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

mkdir -p "$work"/{home,config,data,cache,odbc,runtime,files}
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
# No drivers and no data sources: opening a file never connects anywhere.
: >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
: >"$work/home/.odbc.ini"
export ODBCSYSINI=$work/odbc ODBCINI=$work/home/.odbc.ini
export QT_QPA_PLATFORM=offscreen TMPDIR=$work ORRELIN_FUZZ_DIR=$work/files
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

corpus=${FUZZ_KEEP:-$work/corpus}
mkdir -p "$corpus"
cp "$root"/fuzz/corpus/orv/* "$corpus"/
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

echo "Fuzzing the .orv reader for ${seconds}s (inputs up to $max_len bytes)"
status=0
"$build/fuzz/orv_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=512 -print_final_stats=1 -dict="$root/fuzz/orv.dict" -artifact_prefix="$artifacts/" \
    "$@" "$corpus" || status=$?
if ((status != 0)); then
    echo "The fuzz run found a fault (exit $status); the input is in $artifacts/." >&2
    exit "$status"
fi
echo "The fuzz run found nothing."
