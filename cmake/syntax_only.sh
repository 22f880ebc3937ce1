#!/bin/sh
# Compiler launcher of the header check: runs the compile command with -fsyntax-only (the
# header is parsed and checked, no code is generated, which takes half the time) and then
# leaves the empty object file the build tool waits for. Dependency files are still written.
out=
prev=
for arg in "$@"; do
    [ "$prev" = "-o" ] && out=$arg
    prev=$arg
done
"$@" -fsyntax-only || exit $?
[ -n "$out" ] && : > "$out"
