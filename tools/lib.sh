# shellcheck shell=bash disable=SC2034
# Helpers shared by the scripts under tools/; sourced, never run:
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# It defines functions and the qx_* variables below and changes nothing else.
#
#   qx_tools   this folder
#   qx_root    the checkout (this folder's parent, as `cd .. && pwd` spells it)
#   qx_build   the build folders' parent: $QX_BUILD_ROOT, else build/ of the checkout

qx_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
qx_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qx_build=${QX_BUILD_ROOT:-$qx_root/build}

# --- waiting and processes ------------------------------------------------------

# qx_within TENTHS COMMAND...: runs the command every tenth of a second until it
# succeeds, at most TENTHS times; fails when it never did.
qx_within() {
  local tenths=$1; shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# qx_kill_pidfile FILE: ends the process whose pid FILE holds, if any, and
# removes FILE.
qx_kill_pidfile() {
  if [ -f "$1" ]; then
    kill "$(cat "$1")" >/dev/null 2>&1 || true
    rm -f "$1"
  fi
}

# --- builds ------------------------------------------------------------------------

# qx_configure SOURCE TREE CMAKE-ARGS...: configures a Ninja build tree quietly.
qx_configure() {
  local src=$1 tree=$2; shift 2
  cmake -S "$src" -B "$tree" -G Ninja "$@" >/dev/null
}

# qx_build_tree TREE BUILD-ARGS...: builds it on every core.
qx_build_tree() {
  local tree=$1; shift
  cmake --build "$tree" -j "$(nproc)" "$@"
}

# --- database ports ---------------------------------------------------------------------

# A number from 0 to 399 of this checkout, from the checksum of its path: the
# ports below differ between checkouts, so that the test runs and demos of two
# checkouts on one machine do not meet.
qx_checkout_slot() {
  echo $(($(printf '%s' "$qx_root" | cksum | cut -d' ' -f1) % 400))
}

# The test clusters' ports are this base plus 1 (native), 2 (win64) and 3 (win32);
# QX_PGPORT_BASE overrides it.
qx_test_port_base() {
  echo "${QX_PGPORT_BASE:-$((55000 + $(qx_checkout_slot) * 4))}"
}

# The MariaDB test servers' ports, in a range of their own: this base plus 1
# (native), 2 (win64) and 3 (win32); QX_MARIAPORT_BASE overrides it.
qx_test_maria_port_base() {
  echo "${QX_MARIAPORT_BASE:-$((57000 + $(qx_checkout_slot) * 4))}"
}

# The first port the demo's cluster tries; QX_DEMO_PGPORT overrides it.
qx_demo_port() {
  echo "${QX_DEMO_PGPORT:-$((55000 + $(qx_checkout_slot) * 2 + 900))}"
}

# Whether something listens on 127.0.0.1:PORT.
qx_port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# --- the test database servers ------------------------------------------------------------

# qx_start_test_db ENGINE DIR PORT [SQLFILE...]: the `start` of testdb.sh and
# testmaria.sh, whose functions do the engine's own steps:
#   server_create PORT  makes a server with login dba and an empty database
#                       hotel in DIR and starts it on 127.0.0.1:PORT
#   sql_hotel           runs the SQL of its standard input on hotel as dba
#   odbc_ini PORT       prints the odbc.ini of the server's data sources
# A server left in DIR is stopped first. The host's tables, view and
# GetDate() are those of tests/support/hotel_schema.cpp in ENGINE's words
# (postgresql, mariadb), printed by its small program tests/db/make_schema.cpp,
# which is built into DIR and leaves them in DIR/schema.sql; the SQL files
# run after them. For scripts under set -e: a step that fails ends them.
qx_start_test_db() {
  local engine=$1 state=$2 port=$3 file
  shift 3
  "$0" stop "$state" >/dev/null 2>&1 || true
  mkdir -p "$state"
  echo "$port" >"$state/port"
  c++ -std=c++20 -I"$qx_root/src" -I"$qx_root/tests" -o "$state/make_schema" \
    "$qx_root/tests/db/make_schema.cpp" "$qx_root/tests/support/hotel_schema.cpp"
  "$state/make_schema" "$engine" >"$state/schema.sql"
  server_create "$port"
  sql_hotel <"$state/schema.sql"
  for file in "$@"; do sql_hotel <"$file"; done
  odbc_ini "$port" >"$state/odbc.ini"
}

# --- the private PostgreSQL cluster ------------------------------------------------------

# The server options of a private cluster on 127.0.0.1:PORT (pg_ctl -o): TCP on
# the loopback only, no Unix socket, no fsync, every statement in the log.
qx_pg_options() {
  echo "-p $1 -c listen_addresses=127.0.0.1 -c unix_socket_directories='' -c fsync=off -c log_statement=all -c log_line_prefix='%m [%p] '"
}

# The PostgreSQL driver of unixODBC; the WoW64 root has it at the same path.
qx_psqlodbc_driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so

# qx_pg_stanza DSN PORT DATABASE: the odbc.ini stanza of a data source on a
# cluster on 127.0.0.1:PORT, with its connection in GBK, as the host's database
# has it.
qx_pg_stanza() {
  printf '[%s]\nDriver=%s\nServername=127.0.0.1\nPort=%s\nDatabase=%s\nConnSettings=set client_encoding to GBK\n' \
    "$1" "$qx_psqlodbc_driver" "$2" "$3"
}

# The odbc.ini text of the data sources of a cluster on 127.0.0.1:PORT, database
# hotel: the library's default name (dinoraasa) and the tests' own (qxtest).
qx_odbc_ini() {
  qx_pg_stanza dinoraasa "$1" hotel
  echo
  qx_pg_stanza qxtest "$1" hotel
}

# --- the private MariaDB server -------------------------------------------------------------

# MariaDB's ODBC driver (Connector/ODBC); the WoW64 root has it at the same path.
qx_mariadb_driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so

# qx_maria_stanza DSN PORT DATABASE [SOCKET]: the odbc.ini stanza of a data
# source on a MariaDB server on 127.0.0.1:PORT, or through its Unix socket. The
# library's texts are code page 936: the driver's CHARSET makes GBK the
# connection's character set, and the server converts to and from the tables'
# own.
qx_maria_stanza() {
  local where
  if [ -n "${4:-}" ]; then
    where=$(printf 'Server=localhost\nSocket=%s' "$4")
  else
    where=$(printf 'Server=127.0.0.1\nPort=%s' "$2")
  fi
  printf '[%s]\nDriver=%s\n%s\nDatabase=%s\nCharset=gbk\n' "$1" "$qx_mariadb_driver" "$where" "$3"
}

# The odbc.ini text of the data sources of a MariaDB server on 127.0.0.1:PORT,
# database hotel: the library's default name (dinoraasa) and the tests' own
# (qxmaria).
qx_maria_odbc_ini() {
  qx_maria_stanza dinoraasa "$1" hotel
  echo
  qx_maria_stanza qxmaria "$1" hotel
}

# --- X displays ------------------------------------------------------------------------------

# Whether DISPLAY names a display that answers.
qx_display_answers() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# The number of an X display nobody uses (neither its socket nor its lock file
# exists), from :91 to :140; fails when all are taken.
qx_free_display() {
  local n
  for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then echo "$n"; return 0; fi
  done
  return 1
}

# qx_start_xvfb N DIR: starts Xvfb on display :N (1024x768, no TCP), its output in
# DIR/xvfb.log and its pid in DIR/xvfb.pid, and waits up to 5 s for its socket.
qx_start_xvfb() {
  local n=$1 dir=$2
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  qx_within 50 test -e "/tmp/.X11-unix/X$n"
}

# qx_env_display ENVFILE: the DISPLAY that a wine-env.sh folder's env file sets.
qx_env_display() {
  sed -n 's/^export DISPLAY=//p' "$1"
}

# --- the two Wines ------------------------------------------------------------------------------

# The wineserver of a Wine flavour as its own Wine sees it: the machine's wine64,
# or (wow64) the one inside the WoW64 root.
qx_wineserver_path() {
  case $1 in
  wow64) echo /usr/lib/x86_64-linux-gnu/wine/wineserver ;;
  *) echo /usr/lib/wine/wineserver64 ;;
  esac
}

# qx_wine_command FLAVOUR TOOL: the command (in the array qx_command) that runs
# TOOL (wine or wineserver) of that Wine: the machine's wine64, or the WoW64
# root's through tools/wow64.sh.
qx_wine_command() {
  case $1/$2 in
  wow64/wine) qx_command=("$qx_tools/wow64.sh" run wine) ;;
  wow64/wineserver) qx_command=("$qx_tools/wow64.sh" run "$(qx_wineserver_path wow64)") ;;
  */wine) qx_command=(/usr/lib/wine/wine64) ;;
  */wineserver) qx_command=("$(qx_wineserver_path wine64)") ;;
  *) echo "lib.sh: no Wine tool $2" >&2; return 2 ;;
  esac
}
