#!/usr/bin/env bash
# A throwaway MariaDB server for the tests, on 127.0.0.1 only: the second database engine the
# library is tested on, beside testdb.sh's PostgreSQL.
#
#   testmaria.sh start DIR PORT [SQLFILE...]  install a data folder in DIR/data, start the server,
#                                            create user dba and database hotel with the tables
#                                            the library reads (tests/support/hotel_schema.cpp), load
#                                            the extra SQL files; write DIR/odbc.ini (data sources
#                                            dinoraasa and qxmaria)
#   testmaria.sh stop DIR                    stop the server (by its pid) and delete its data
#   testmaria.sh halt DIR | resume DIR       stop / start the server, keeping the data
#   testmaria.sh pause DIR | unpause DIR     freeze (SIGSTOP) / thaw (SIGCONT) the server: the port
#                                            still takes connections, but nothing is answered, open
#                                            sessions included. `stop` thaws it first.
#   testmaria.sh pid DIR                     the server's process id
#   testmaria.sh sql DIR [ARGS...]           the mariadb client on database hotel as dba
#   testmaria.sh ini DIR DSN DATABASE [socket]  the odbc.ini stanza of data source DSN on another
#                                            database of the server (through its socket: a login
#                                            as from the server's own machine)
#
# DIR holds everything of the server: data folder, socket, pid file, error log and the log of
# every statement (DIR/server.log, MariaDB's general log). Nothing of the machine's own MariaDB
# (/etc/mysql, /var/lib/mysql, its socket) is read or touched: every program runs with
# --no-defaults. Started by root, the server runs as root (--user=root), which mariadbd
# otherwise refuses; nothing but the tests reaches it, on the loopback only.
set -euo pipefail

cmd=${1:?usage: testmaria.sh start|stop|halt|resume|pause|unpause|pid|sql|ini DIR ...}
dir=${2:?DIR missing}
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The login of the library, which the tests use too.
dba_password=KRe7tmqB

# The options of this server's programs: the folder's own files only. Text is
# kept in UTF-8 and compared exactly, as the PostgreSQL cluster (C.UTF-8)
# compares it: MariaDB's usual collations ignore trailing blanks and letter
# case, so that an access code would also match a card text with a blank
# after it.
server_options() {
  local port=$1 data=$dir/data
  local options=(--no-defaults --datadir="$data" --port="$port" --bind-address=127.0.0.1
    --socket="$dir/mariadbd.sock" --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log"
    --general-log=1 --general-log-file="$dir/server.log" --skip-name-resolve
    --character-set-server=utf8mb4 --collation-server=utf8mb4_nopad_bin --secure-file-priv="$dir"
    # No durability is needed, and a small log keeps the folder and its start small.
    --innodb-log-file-size=4M --innodb-buffer-pool-size=32M --innodb-flush-log-at-trx-commit=0
    --innodb-doublewrite=0 --innodb-flush-method=nosync)
  [ "$(id -u)" != 0 ] || options+=(--user=root)
  printf '%s\n' "${options[@]}"
}

# The pid of this folder's server, if it runs: the pid file's process, when
# its command line names this folder's pid file.
server_pid() {
  local pid
  pid=$(cat "$dir/mariadbd.pid" 2>/dev/null) || return 1
  tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--pid-file=$dir/mariadbd.pid" || return 1
  echo "$pid"
}

# The mariadb client as root over the server's socket, which only the
# machine's root and the server's owner can reach.
as_root() {
  mariadb --no-defaults --protocol=socket --socket="$dir/mariadbd.sock" -u root "$@"
}

sql_hotel() {
  mariadb --no-defaults --protocol=tcp -h 127.0.0.1 -P "$(cat "$dir/port")" -u dba -p"$dba_password" \
    --default-character-set=utf8mb4 hotel "$@"
}

# What qx_start_test_db asks of this engine.
server_create() {
  local port=$1 options
  dir=$(cd "$dir" && pwd)
  # The socket's path has to fit a sockaddr_un.
  if [ ${#dir} -gt 90 ]; then
    echo "testmaria.sh: $dir is too long a path for the server's socket" >&2
    exit 1
  fi
  rm -f "$dir/server.log" "$dir/error.log"
  mapfile -t options < <(server_options "$port")
  mariadb-install-db "${options[@]}" --auth-root-authentication-method=normal --skip-test-db \
    >"$dir/install.log" 2>&1 ||
    { echo "testmaria.sh: mariadb-install-db failed:" >&2; cat "$dir/install.log" >&2; exit 1; }
  start_server
  as_root -e "create user dba@'%' identified by '$dba_password';
              grant all on *.* to dba@'%' with grant option;
              create database hotel"
}
odbc_ini() { qx_maria_odbc_ini "$1"; }

# Starts the server of DIR on its port and waits until it answers.
start_server() {
  local options
  mapfile -t options < <(server_options "$(cat "$dir/port")")
  # The server keeps none of the caller's descriptors: a test runner waits
  # for its pipes to close.
  nohup mariadbd "${options[@]}" </dev/null >/dev/null 2>&1 &
  if ! qx_within 300 as_root -e 'select 1' >/dev/null 2>&1; then
    echo "testmaria.sh: the server did not start:" >&2
    cat "$dir/error.log" >&2 || true
    return 1
  fi
}

# Stops the server of DIR, if it runs, and waits until it is gone: a clean
# shutdown, forced when it does not come within 30 s.
stop_server() {
  local pid
  pid=$(server_pid) || return 0
  kill -CONT "$pid" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  qx_within 300 sh -c "! kill -0 $pid 2>/dev/null" || { kill -KILL "$pid" 2>/dev/null || true; }
}

case $cmd in
start)
  port=${3:?PORT missing}
  shift 3
  qx_start_test_db mariadb "$dir" "$port" "$@"
  echo "testmaria: MariaDB on 127.0.0.1:$port (data in $(cd "$dir" && pwd)/data)"
  ;;
stop)
  dir=$(cd "$dir" 2>/dev/null && pwd) || exit 0
  stop_server
  rm -rf "$dir/data" "$dir/mariadbd.pid" "$dir/mariadbd.sock"
  ;;
halt)
  dir=$(cd "$dir" && pwd)
  stop_server
  ;;
resume)
  dir=$(cd "$dir" && pwd)
  start_server
  ;;
pause | unpause | pid)
  dir=$(cd "$dir" && pwd)
  pid=$(server_pid) || { echo "testmaria.sh: no server runs in $dir" >&2; exit 1; }
  case $cmd in
  pause) kill -STOP "$pid" ;;
  unpause) kill -CONT "$pid" ;;
  pid) echo "$pid" ;;
  esac
  ;;
sql)
  shift 2
  sql_hotel "$@"
  ;;
ini)
  socket=
  [ "${5:-}" != socket ] || socket=$(cd "$dir" && pwd)/mariadbd.sock
  qx_maria_stanza "${3:?DSN missing}" "$(cat "$dir/port")" "${4:?DATABASE missing}" "$socket"
  ;;
*)
  echo "testmaria.sh: unknown command $cmd" >&2
  exit 2
  ;;
esac
