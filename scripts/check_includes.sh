#!/usr/bin/env bash
# Checks the include rule over the tree:
#  - a header named *_internal.h is included only from its own folder (the
#    unit's sources and tests), from fuzz/ and from bench/;
#  - vector types and processor intrinsics (<*intrin.h>, vector_size,
#    __m128 and the like) appear only in kit/kernels/.
#
#   check_includes.sh [SOURCE_DIR]   the tree at SOURCE_DIR, or this script's
#
# Prints one line per fault and exits 1 when there is any.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
list=$(mktemp)
trap 'rm -f "$list"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -co --exclude-standard -- '*.h' '*.cc' '*.cpp'
else
  find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cc' -o -name '*.cpp' \) -print |
    sed 's|^\./||'
fi | grep -v '^build' | while IFS= read -r f; do [ -f "$f" ] && printf '%s\0' "$f"; done >"$list"
status=0
# file:line:#include "folder/name_internal.h" -> a fault unless the file is in
# that folder, fuzz/ or bench/.
faults=$(xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*_internal\.h"' <"$list" |
  awk -F: '{
    file = $1
    match($0, /"[^"]*"/); header = substr($0, RSTART + 1, RLENGTH - 2)
    folder = header; sub(/\/[^\/]*$/, "", folder)
    if (index(file, folder "/") != 1 && file !~ /^(fuzz|bench)\//)
      printf "%s includes %s, internal to %s/\n", file, header, folder
  }' || true)
if [ -n "$faults" ]; then
  echo "$faults"
  status=1
fi
faults=$(xargs -0 grep -lE '#[[:space:]]*include[[:space:]]*<[a-z0-9]*intrin\.h>|vector_size|\b__m(64|128|256|512)[di]?\b|\b_mm(256|512)?_[a-z]' <"$list" |
  grep -v '^kit/kernels/' || true)
if [ -n "$faults" ]; then
  sed 's|$| holds vector types or intrinsics, which live in kit/kernels/|' <<<"$faults"
  status=1
fi
exit $status
