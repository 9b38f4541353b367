#!/usr/bin/env bash
# The warning end to end, as a user meets it: the demonstration's drags and
# checks, on the private sound server that the test command starts. What it
# saw stays in FOLDER.
#
#   warning_test.sh DEMONSTRATE-WARNING BUILD FOLDER
set -euo pipefail
[ -n "${KORMEL_PULSE_DIR:-}" ] || { echo "FAIL: no private sound server; run under tests/support/private-pulse" >&2; exit 1; }
# The folder belongs to this test: what an earlier run left goes.
rm -rf "$3"
exec "$1" --build="$2" "$3"
