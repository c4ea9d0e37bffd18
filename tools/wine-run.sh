#!/usr/bin/env bash
# Runs a Windows program in the private prefix and display that wine-env.sh
# prepared in $QX_WINE_DIR, under the Wine it was made for: the machine's
# wine64 for the x86_64 build, the WoW64 root's Wine for the i686 build.
set -euo pipefail
: "${QX_WINE_DIR:?QX_WINE_DIR names the folder of wine-env.sh start}"
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck disable=SC1091
. "$QX_WINE_DIR/env"
qx_wine_command "${QX_WINE_FLAVOUR:-wine64}" wine
# The WoW64 root's Wine 10 now and then dies of SIGSEGV itself while a
# 32-bit process ends (status 139; seen on 2 of 60 runs of a test program
# whose tests had all passed, four at a time, and on none of 80 runs of the
# same program with no tests, nor of a plain C program). A fault in the
# program's own code does not end that way: Wine reports it with its
# debugger and the program ends with the exception's status (a page fault:
# 5). So only that status runs the program once more, and says so.
status=0
"${qx_command[@]}" "$@" || status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-run: Wine itself ended with SIGSEGV (status 139) running $1; running it once more" >&2
  exec "${qx_command[@]}" "$@"
fi
exit "$status"
