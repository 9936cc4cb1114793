#!/bin/bash
# Configures and builds one build folder.
#   scripts/build.sh DIR BUILD_TYPE [cmake options...] [-- targets...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$1
type=$2
shift 2
options=()
while (($#)) && [[ "$1" != -- ]]; do
    options+=("$1")
    shift
done
(($#)) && shift
targets=("$@")

# Parallel compile jobs: the cores, but no more than the memory holds (a sanitized C++
# compile of a Qt source takes up to about 1 GB). ORRELIN_JOBS overrides.
jobs=${ORRELIN_JOBS:-$(nproc)}
mem_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
by_memory=$((mem_kb / 1000000))
((by_memory >= 1)) || by_memory=1
((jobs <= by_memory)) || jobs=$by_memory

mkdir -p "$dir"
echo "Configuring $dir ($type)"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${options[@]}" >"$dir/configure.log" 2>&1 \
    || { cat "$dir/configure.log" >&2; echo "Configuring $dir failed." >&2; exit 1; }
if ((${#targets[@]})); then
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
else
    cmake --build "$dir" --parallel "$jobs"
fi
