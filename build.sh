#!/usr/bin/env bash
# Builds the deliverables from one tree:
#   build/linux/libtavrel.so    native library (and the benchmarks, build/linux/tavrel_bench)
#   build/win64/tavrel64.dll    x86-64 DLL with its import library tavrel64.dll.a,
#                               its module-definition file tavrel64.def and its
#                               debug information tavrel64.dll.debug
#   build/win32/tavrel32.dll    32-bit x86 DLL, likewise tavrel32.dll.a, .def, .dll.debug
# Run as root on a fresh Debian 12 machine, it first installs what is missing.
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 4)

install_missing() {
    local need=0
    for tool in cmake g++ make x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine; do
        command -v "$tool" >/dev/null 2>&1 || need=1
    done
    [ -f /usr/src/googletest/CMakeLists.txt ] || need=1
    [ -f /usr/include/benchmark/benchmark.h ] || need=1
    dpkg -s wine32:i386 >/dev/null 2>&1 || need=1
    [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import cffi' >/dev/null 2>&1 || need=1
    [ "$need" = 0 ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "build.sh: missing build tools; run as root once to install them" >&2
        exit 1
    fi
    dpkg --add-architecture i386
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        cmake g++ make mingw-w64 wine wine64 wine32:i386 googletest libbenchmark-dev python3 python3-cffi
}

install_missing

configure() {  # configure DIR [cmake args...]
    local dir=$1; shift
    [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "$@" >/dev/null
}

configure build/linux -DTAVREL_BENCH=ON
configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
configure build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake

cmake --build build/linux -j "$jobs" --target tavrel tavrel_bench
cmake --build build/win64 -j "$jobs" --target tavrel
cmake --build build/win32 -j "$jobs" --target tavrel
echo "built: build/linux/libtavrel.so build/win64/tavrel64.dll build/win32/tavrel32.dll"
