#!/bin/bash
# Succeeds when a program built with ThreadSanitizer starts here as it is; fails when its
# runtime cannot map its shadow memory ("FATAL: ThreadSanitizer: unexpected memory mapping"),
# as on kernels with more mmap randomisation bits than the runtime allows for.
set -euo pipefail

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '#include <thread>\nint main() { std::thread([] {}).join(); }\n' >"$dir/probe.cpp"
c++ -fsanitize=thread -o "$dir/probe" "$dir/probe.cpp"
"$dir/probe" >/dev/null 2>&1
