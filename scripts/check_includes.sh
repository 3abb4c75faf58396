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
status=0
files=$(git ls-files -co --exclude-standard -- '*.h' '*.cc' '*.cpp' 2>/dev/null ||
  find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cc' -o -name '*.cpp' \) -print |
  sed 's|^\./||')
for file in $files; do
  [ -f "$file" ] || continue
  case "$file" in build*/*) continue ;; esac
  while IFS= read -r header; do
    folder=$(dirname "$header")
    case "$file" in
      "$folder"/* | fuzz/* | bench/*) ;;
      *)
        echo "$file includes $header, internal to $folder/"
        status=1
        ;;
    esac
  done < <(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*_internal\.h\)".*|\1|p' "$file")
  case "$file" in
    kit/kernels/*) ;;
    *)
      if grep -nE '#[[:space:]]*include[[:space:]]*<[a-z0-9]*intrin\.h>|vector_size|\b__m(64|128|256|512)[di]?\b|\b_mm(256|512)?_[a-z]' \
        "$file" >/dev/null; then
        echo "$file holds vector types or intrinsics, which live in kit/kernels/"
        status=1
      fi
      ;;
  esac
done
exit $status
