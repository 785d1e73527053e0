#!/bin/sh
# Runs inside the terminal being shot: notes the size and the environment the
# terminal started it with (TERM, COLORTERM), then becomes the program.
# Usage: inside_terminal.sh REPORT FOLDER PROGRAM [ARGS...]
report=$1
folder=$2
shift 2
{ echo "SIZE=$(stty size)"; env; } >"$report.part" && mv "$report.part" "$report"
cd "$folder" || exit 1
exec "$@"
