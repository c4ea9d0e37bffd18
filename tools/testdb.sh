#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and the demo, on 127.0.0.1 only.
#
#   testdb.sh start DIR PORT [SQLFILE...]  initdb into a private folder, start the server, create
#                                         role dba and database hotel with the tables the library
#                                         reads, load the extra SQL files; write DIR/odbc.ini
#   testdb.sh stop DIR                     stop the server and delete the cluster
#   testdb.sh halt DIR | resume DIR        stop / start the server, keeping the data
#   testdb.sh pause DIR | unpause DIR      freeze (SIGSTOP) / thaw (SIGCONT) the postmaster: the
#                                         port still takes connections, but no login is answered;
#                                         sessions already open go on. `stop` thaws it first.
#   testdb.sh pid DIR                      the postmaster's process id
#   testdb.sh psql DIR [ARGS...]           psql on database hotel as dba
#   testdb.sh ini DIR DSN DATABASE         the odbc.ini stanza of data source DSN on another
#                                         database of the cluster
#   testdb.sh serve DIR                    (started by start) carry out halt, resume, pause and
#                                         unpause requests that a test program writes as files
#                                         (DIR/request-halt, ...); the exit status lands in
#                                         DIR/done-halt, ... Programs under Wine, which cannot run
#                                         this script reliably themselves, use that. A paused server
#                                         is thawed when the request server ends, however it ends.
#
# DIR holds the state (port, data folder, server log, odbc.ini). The server runs as the
# `postgres` user when started by root, since initdb refuses to run as root.
set -euo pipefail

cmd=${1:?usage: testdb.sh start|stop|halt|resume|psql DIR ...}
dir=${2:?DIR missing}
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

as_pg() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pgctl() {
  as_pg "$pgbin/pg_ctl" -D "$(cat "$dir/datadir")" -l "$dir/server.log" "$@"
}

# Starts the server of DIR on its port and waits until it takes connections.
start_server() {
  pgctl -w -o "$(qx_pg_options "$(cat "$dir/port")")" start >/dev/null
}

# A file of the caller's that the server must write to: root hands it to postgres.
give_to_pg() {
  if [ "$(id -u)" = 0 ]; then chown postgres: "$@"; fi
}

postmaster_pid() {
  head -n 1 "$(cat "$dir/datadir")/postmaster.pid"
}

psql_hotel() {
  "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$(cat "$dir/port")" -U dba -d hotel "$@"
}

# What qx_start_test_db asks of this engine.
server_create() {
  local port=$1 data
  data=$(mktemp -d /tmp/qx-pgdata.XXXXXX)
  give_to_pg "$data"
  echo "$data" >"$dir/datadir"
  : >"$dir/server.log"
  give_to_pg "$dir/server.log"
  as_pg "$pgbin/initdb" -D "$data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
  start_server
  "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres -d postgres \
    -c "create role dba login superuser password 'KRe7tmqB'" \
    -c "create database hotel owner dba"
}
sql_hotel() { psql_hotel; }
odbc_ini() { qx_odbc_ini "$1"; }

case $cmd in
start)
  port=${3:?PORT missing}
  shift 3
  qx_start_test_db postgresql "$dir" "$port" "$@"
  # The request server keeps none of the caller's descriptors: a test
  # runner waits for its pipes to close.
  nohup "$0" serve "$dir" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/serve.pid"
  echo "testdb: PostgreSQL on 127.0.0.1:$port (data in $(cat "$dir/datadir"))"
  ;;
serve)
  trap '"$0" unpause "$dir" >/dev/null 2>&1 || true' EXIT
  trap 'exit 1' TERM INT HUP
  while [ -f "$dir/datadir" ]; do
    for request in halt resume pause unpause; do
      if [ -e "$dir/request-$request" ]; then
        rm -f "$dir/request-$request" "$dir/done-$request"
        status=0
        "$0" "$request" "$dir" >>"$dir/requests.log" 2>&1 || status=$?
        echo "$status" >"$dir/done-$request.tmp"
        mv "$dir/done-$request.tmp" "$dir/done-$request"
      fi
    done
    sleep 0.1
  done
  ;;
stop)
  qx_kill_pidfile "$dir/serve.pid"
  if [ -f "$dir/datadir" ]; then
    data=$(cat "$dir/datadir")
    "$0" unpause "$dir" >/dev/null 2>&1 || true
    [ -f "$data/postmaster.pid" ] && pgctl -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$data" "$dir/datadir"
  fi
  ;;
halt)
  pgctl -m fast -w stop >/dev/null
  ;;
resume)
  start_server
  ;;
pause)
  kill -STOP "$(postmaster_pid)"
  ;;
unpause)
  kill -CONT "$(postmaster_pid)"
  ;;
pid)
  postmaster_pid
  ;;
psql)
  shift 2
  psql_hotel "$@"
  ;;
ini)
  qx_pg_stanza "${3:?DSN missing}" "$(cat "$dir/port")" "${4:?DATABASE missing}"
  ;;
*)
  echo "testdb.sh: unknown command $cmd" >&2
  exit 2
  ;;
esac
