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
exec "${qx_command[@]}" "$@"
