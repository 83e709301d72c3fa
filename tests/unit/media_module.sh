#!/usr/bin/env bash
# The program and its media module, as built: the program links none of the media libraries
# (they would cost every start), and every symbol of ours that the module needs is one the
# program exports (else the module fails to load and nothing plays).
# Usage: media_module.sh PROGRAM MODULE
set -euo pipefail
program=$1
module=$2

status=0
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in $needed; do
    case $lib in
    libgst* | libgobject* | libglib* | libebur128* | liborc*)
        echo "FAIL: the program links $lib" >&2
        status=1
        ;;
    esac
done

ours() { grep -E ' _Z[A-Z]*8tunegrid' | awk '{print $NF}' | sort -u; }
missing=$(comm -23 <(nm -D --undefined-only "$module" | ours) \
    <(nm -D --defined-only "$program" | ours))
if [ -n "$missing" ]; then
    echo "FAIL: the program does not export what the module needs:" >&2
    echo "$missing" | c++filt >&2
    status=1
fi
# The test must have looked at something: a module that needs nothing of ours is a wrong build.
if ! nm -D --undefined-only "$module" | ours | grep -q .; then
    echo "FAIL: the module needs nothing of ours: is it the media layer?" >&2
    status=1
fi
if ! nm -D --defined-only "$module" | grep -qw tunegrid_media_layer; then
    echo "FAIL: the module has no entry" >&2
    status=1
fi
exit $status
