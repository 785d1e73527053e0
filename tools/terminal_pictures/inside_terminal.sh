#!/bin/sh
# Runs inside the terminal being shot: notes the size, the environment the
# terminal started it with (TERM, COLORTERM) and the colours terminfo gives
# that TERM, then becomes the program.
# Usage: inside_terminal.sh REPORT FOLDER PROGRAM [ARGS...]
report=$1
folder=$2
shift 2
{
  echo "SIZE=$(stty size)"
  echo "TERMINFO_COLOURS=$(tput colors 2>/dev/null || echo "unknown to terminfo")"
  env
} >"$report.part" && mv "$report.part" "$report"
cd "$folder" || exit 1
exec "$@"
