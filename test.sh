#!/usr/bin/env bash
# Builds everything (see build.sh) and runs the whole test suite: the native
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the same
# tests against tavrel64.dll and tavrel32.dll under wine.  Every test case is
# a CTest entry of its own, so a failure is reported by name.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh

jobs=$(nproc 2>/dev/null || echo 4)
[ -f build/linux-asan/CMakeCache.txt ] || cmake -S . -B build/linux-asan -DTAVREL_SANITIZE=ON >/dev/null

status=0
for dir in build/linux-asan build/win64 build/win32; do
    echo "== tests: $dir"
    cmake --build "$dir" -j "$jobs" --target tavrel_tests
    (cd "$dir" && ctest --output-on-failure -j "$jobs") || status=1
done
exit $status
