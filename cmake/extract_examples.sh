#!/bin/sh
# Copies the README's marked examples into DIR, one file each, so the tests
# compile and run exactly what the README shows.  An example is a fenced code
# block whose opening fence follows a line <!-- example: FILE -->.
# usage: extract_examples.sh README DIR
set -eu
readme=$1
dir=$2
mkdir -p "$dir"
awk -v dir="$dir" '
    /^<!-- example: [A-Za-z0-9_.]+ -->$/ { name = $3; next }
    name != "" && !inside && /^```/ { inside = 1; out = dir "/" name; printf "" > out; next }
    inside && /^```$/ { inside = 0; close(out); print name; name = ""; next }
    inside { print > out }
' "$readme"
