#!/usr/bin/env bash
# A private Wine world for the tests and the demo: its own prefix (code page 936,
# Wine's Tahoma, the CJK font linked to it), its own Xvfb display, and the ODBC
# data sources of the test databases (a testdb.sh cluster, a testmaria.sh server).
# Nothing of the user's own prefix or ODBC settings is used.
#
#   wine-env.sh start [--wow64] DIR [ODBCINI...]  create DIR/prefix, start Xvfb, write DIR/env
#   wine-env.sh stop DIR                          stop wineserver and Xvfb
#
# The data sources of the ODBCINI files that exist (a database fixture that is not
# part of the run has none) go into one file, DIR/odbc.ini, which the prefix's
# programs read; a name that two files define is the first one's.
#
# Two Wines: the machine's own wine64, which runs the x86_64 build, and with
# --wow64 the Wine of the root that tools/wow64.sh keeps, which runs the i686
# build (32-bit Windows code in 64-bit processes).
#
# DIR/env is sourced by wine-run.sh; it exports WINEPREFIX, DISPLAY, LANG, ODBCINI
# and QX_WINE_FLAVOUR (wine64 or wow64).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cmd=${1:?usage: wine-env.sh start|stop [--wow64] DIR [ODBCINI]}
shift
flavour=wine64
if [ "${1:-}" = --wow64 ]; then flavour=wow64; shift; fi
dir=${1:?DIR missing}

# Runs a program of the chosen Wine (wine, wineserver) with DIR/env in force.
wine_tool() {
  qx_wine_command "$QX_WINE_FLAVOUR" "$1"
  shift
  "${qx_command[@]}" "$@"
}

# "DSN<tab>driver file" for each data source of an odbc.ini.
data_sources() {
  awk '/^\[.*\]$/ { dsn = substr($0, 2, length($0) - 2) }
       dsn != "" && tolower($0) ~ /^[ \t]*driver[ \t]*=/ {
         file = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", file)
         print dsn "\t" file; dsn = "" }' "$1"
}

# The name under which an odbcinst.ini lists the driver of a data source's
# Driver= value: that name itself, or the file (compared by file name, as the
# driver packages list it).
driver_name() {
  awk -v value="$1" 'BEGIN { want = value; sub(/.*\//, "", want) }
       /^\[.*\]$/ { name = substr($0, 2, length($0) - 2); if (name == value) { print name; exit } }
       tolower($0) ~ /^[ \t]*driver[ \t]*=/ {
         file = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", file); sub(/.*\//, "", file)
         if (file == want) { print name; exit } }' "$2"
}

case $cmd in
start)
  shift
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  inis=()
  for f in "$@"; do
    f=$(realpath -m "$f")
    [ ! -f "$f" ] || inis+=("$f")
  done
  odbcini=
  [ $# = 0 ] || odbcini=$dir/odbc.ini
  "$0" stop "$dir" >/dev/null 2>&1 || true
  rm -rf "$dir/prefix"
  if [ -n "$odbcini" ]; then
    # A data source that an earlier file defines keeps that definition.
    : >"$odbcini"
    [ ${#inis[@]} = 0 ] || awk 'FNR == 1 && NR > 1 { print "" }
                                /^\[.*\]$/ { skip = ($0 in seen); seen[$0] = 1 }
                                !skip' "${inis[@]}" >"$odbcini"
  fi

  # A display nobody else uses, unless QX_DISPLAY names one to show the
  # windows on (the demo on a desktop).
  display=${QX_DISPLAY:-}; display=${display#:}
  if [ -z "$display" ]; then
    display=$(qx_free_display) || { echo "wine-env: no free X display" >&2; exit 1; }
    qx_start_xvfb "$display" "$dir" || { echo "wine-env: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  fi

  cat >"$dir/env" <<ENV
export QX_WINE_FLAVOUR=$flavour
export WINEPREFIX='$dir/prefix'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
export LANG=zh_CN.UTF-8
export LC_ALL=zh_CN.UTF-8
export DISPLAY=:$display
ENV
  if [ $flavour = wow64 ]; then
    "$qx_tools/wow64.sh" path >/dev/null
    # The 32-bit side of this Wine's odbc32 needs a repaired SQLAllocHandle
    # (see the shim's source); the root runs the same unixODBC soname.
    cc -shared -fPIC -O2 -o "$dir/odbc_alloc_shim.so" "$qx_root/tests/odbc/odbc_alloc_shim.c" \
      -Wl,--no-as-needed -lodbc -ldl
    echo "export LIB_ODBC_DRIVER_MANAGER='$dir/odbc_alloc_shim.so'" >>"$dir/env"
  fi
  echo "export WINESERVER=$(qx_wineserver_path $flavour)" >>"$dir/env"
  [ -n "$odbcini" ] && echo "export ODBCINI='$odbcini'" >>"$dir/env"
  # shellcheck disable=SC1091
  . "$dir/env"
  wine_tool wine wineboot -i >/dev/null 2>&1
  if [ $flavour = wine64 ]; then
    # The dialogs are laid out for Tahoma. Debian's wine64 does not load the
    # fonts of its fonts-wine package by itself (it never looks in their
    # folder) and would draw Tahoma in whatever font comes closest (the CJK
    # font); the prefix's own Fonts folder is loaded. The root's Wine has its
    # fonts where it looks for them.
    wine_fonts=/usr/share/wine/fonts
    [ -f $wine_fonts/tahoma.ttf ] && [ -f $wine_fonts/tahomabd.ttf ] ||
      { echo "wine-env: $wine_fonts has no Tahoma (fonts-wine; tools/setup.sh installs it)" >&2; exit 1; }
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp $wine_fonts/tahoma.ttf $wine_fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  reg() { wine_tool wine reg add "$@" /f >/dev/null 2>&1; }
  reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'wqy-zenhei.ttc,WenQuanYi Zen Hei'
  # No window manager runs on the display: without this, hiding an activated
  # window waits two seconds for a manager's answer that never comes.
  reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
  # A crashing test must fail, not wait for someone to close a crash dialog.
  reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
  if [ $flavour = wow64 ] && [ -n "$odbcini" ]; then
    # This Wine's odbc32 looks a data source up in the registry (both views):
    # its driver's name there leads to the driver's entry that odbc32 copies
    # from the root's odbcinst.ini, and a driver file that is not a DLL hands
    # the connect to unixODBC, which reads the settings from ODBCINI. A data
    # source under a name with no such entry fails without a diagnostic.
    odbcinst=$("$qx_tools/wow64.sh" path)/etc/odbcinst.ini
    while IFS=$'\t' read -r dsn file; do
      driver=$(driver_name "$file" "$odbcinst")
      if [ -z "$driver" ]; then
        echo "wine-env: data source $dsn: no driver ${file##*/} in the WoW64 root's odbcinst.ini" >&2
        exit 1
      fi
      for view in 64 32; do
        reg 'HKLM\Software\ODBC\ODBC.INI\ODBC Data Sources' /v "$dsn" /t REG_SZ /d "$driver" /reg:$view
      done
    done < <(data_sources "$odbcini")
  fi
  wine_tool wineserver -w
  echo "wine-env: $flavour prefix $WINEPREFIX on display :$display"
  ;;
stop)
  if [ -f "$dir/env" ]; then
    # shellcheck disable=SC1091
    (. "$dir/env" && wine_tool wineserver -k >/dev/null 2>&1) || true
  fi
  qx_kill_pidfile "$dir/xvfb.pid"
  ;;
*)
  echo "wine-env.sh: unknown command $cmd" >&2
  exit 2
  ;;
esac
