#!/usr/bin/env bash
# Renders every man page of this folder with man -l, as a reader sees it, and
# checks it: its source holds no control character but tab and line end (an
# escape such as "\fR" that became a form feed on its way into the file
# renders as a stray letter), groff reports no warning, and every option line
# of the OPTIONS section (a line that begins with "-" at the option indent)
# spells its option consistently. All forms on one line ("--picture FILE",
# "--picture=FILE", "-p FILE", "--level[=N]") name the same argument, or none,
# and an argument is a word that the option's description uses.
#
#   check.sh [PAGE...]   the pages given, or every page of this folder
#
# Prints one line per fault and exits 1 when there is any.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- "$here"/*.[1-9]
status=0
for page in "$@"; do
  name=$(basename "$page")
  if LC_ALL=C grep -nP '[\x00-\x08\x0b-\x1f\x7f]' "$page" >/dev/null; then
    LC_ALL=C grep -nP '[\x00-\x08\x0b-\x1f\x7f]' "$page" | cut -d: -f1 |
      sed "s/^/$name: a control character in source line /"
    status=1
  fi
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed")
  if [ -n "$warnings" ]; then
    printf '%s: %s\n' "$name" "$warnings"
    status=1
  fi
  # Rendered at 80 columns: section headings at the margin, option lines
  # from column 8, their descriptions from column 15.
  MANWIDTH=80 MAN_KEEP_FORMATTING='' man -l "$page" 2>/dev/null | awk -v page="$name" '
    function fault(text) { printf "%s: option line \"%s\": %s\n", page, option, text; bad = 1 }
    function check(   n, forms, i, form, arg, first) {
      if (option == "") return
      n = split(option, forms, /, +/)
      for (i = 1; i <= n; ++i) {
        form = forms[i]
        if (form !~ /^--?[A-Za-z0-9][A-Za-z0-9-]*(( |=|\[=)[^ ,=\[\]]+\]?)?$/) {
          fault("\"" form "\" is not an option form")
          continue
        }
        arg = form
        sub(/^--?[A-Za-z0-9][A-Za-z0-9-]*/, "", arg)
        sub(/^( |=|\[=)/, "", arg)
        sub(/\]$/, "", arg)
        if (i == 1) first = arg
        else if (arg != first) {
          fault("the forms name different arguments, \"" first "\" and \"" arg "\"")
        }
      }
      if (first != "" && index(description, first) == 0) {
        fault("the description does not use the argument \"" first "\"")
      }
      option = ""
    }
    /^[A-Z]/ { check(); in_options = ($0 == "OPTIONS"); next }
    !in_options { next }
    # A tag shorter than the indent has its description on the same line,
    # from column 15.
    /^       -/ {
      check()
      if (substr($0, 14, 1) == " " && substr($0, 15, 1) != " " && length($0) > 15) {
        option = substr($0, 8, 7); description = substr($0, 15)
      } else {
        option = substr($0, 8); description = ""
      }
      sub(/ +$/, "", option)
      next
    }
    /^              / { description = description " " $0; next }
    END { check(); exit bad }
  ' || status=1
done
exit $status
