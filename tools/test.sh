#!/usr/bin/env bash
# shellcheck disable=SC2317  # the stopping functions run from the traps
# Runs every test: installs what is missing (the WoW64 root included), builds
# the three trees and runs their CTest suites: native with sanitizers and a
# real PostgreSQL; the shipped i686 build under the WoW64 root's Wine on Xvfb,
# with the static checks of its DLL; the x86_64 twin under the machine's
# wine64, a second platform; the packet-reader fuzzer; then the release
# package, built twice and compared, and signed with a throwaway certificate;
# and the native qxcheck that people run
# (no sanitizers) on a healthy test database. Exits non-zero on any failure.
#
# The Wine suites spend most of their time waiting on windows and the
# database, so the next build runs beside each of them at the lowest CPU
# priority: the x86_64 twin's beside the i686 suite, the release package's
# beside the twin's suite and the fuzzer.
#
# Each step and each background job runs in a session of its own, which test.sh
# ends as a whole: interrupted (INT, TERM, HUP), it passes the signal on to the
# step at hand, as a terminal would, stops the background jobs and the test
# fixtures' cluster and display of the suite it was running; leaving early (a
# failed step), it stops the background jobs still running.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$qx_root
build=$qx_build

# --- sessions ------------------------------------------------------------------------

# "${own_session[@]}" COMMAND... &: the command in a session and process group of
# its own, with the default reaction to INT and QUIT, which bash takes away from
# its asynchronous children. An asynchronous child never leads a process group,
# so setsid runs the command in place: $! is the session's and the group's id.
own_session=(setsid env '--default-signal=INT,QUIT')

# The processes of the session that $1 leads, but for zombies (its leader waits
# as one until this shell reaps it).
session_pids() {
  ps -e -o sid=,pid=,stat= | awk -v s="$1" '$1 == s && $3 !~ /^Z/ { print $2 }'
}
session_gone() {
  [ -z "$(session_pids "$1")" ]
}

# stop_session PID SIGNAL: sends SIGNAL to the process group that PID leads, as a
# terminal does; 10 s later TERM, and 10 s after that KILL, to each process
# left in its session (the build's compilers, a suite's Xvfb); reaps PID.
stop_session() {
  local pid=$1 signal
  kill -"$2" -- "-$pid" 2>/dev/null || true
  for signal in TERM KILL; do
    qx_within 100 session_gone "$pid" && break
    session_pids "$pid" | xargs -r kill -"$signal" 2>/dev/null || true
  done
  wait "$pid" 2>/dev/null || true
}

# step COMMAND...: runs the command as a step of its own and waits for it.
step_pid=
step() {
  local rc=0
  "${own_session[@]}" "$@" &
  step_pid=$!
  wait "$step_pid" || rc=$?
  step_pid=
  return $rc
}

# background NAME COMMAND...: runs the command at the lowest priority with its
# output in build/NAME.log; `finish NAME` waits for it and shows that output.
declare -A pids
background() {
  local name=$1; shift
  "${own_session[@]}" nice -n 19 "$@" >"$build/$name.log" 2>&1 &
  pids[$name]=$!
}
finish() {
  local name=$1 rc=0
  wait "${pids[$name]}" || rc=$?
  unset "pids[$name]"
  cat "$build/$name.log"
  if [ $rc -ne 0 ]; then
    echo "test.sh: $name failed" >&2
    return 1
  fi
}

# Stops the background jobs still running.
stop_background() {
  local name
  for name in "${!pids[@]}"; do
    stop_session "${pids[$name]}" TERM
    echo "test.sh: stopped $name (its output so far: $build/$name.log)" >&2
    unset "pids[$name]"
  done
}

# The build tree whose suite runs, if one does: its fixtures' cluster and
# display do not outlive an interruption (ctest leaves them).
suite_tree=

# interrupted SIGNAL STATUS: passes the signal on to the step at hand, stops the
# background jobs and the suite's fixtures, and leaves with STATUS.
interrupted() {
  trap '' INT TERM HUP
  echo "test.sh: interrupted ($1): stopping the step at hand, the background jobs and the suite's fixtures" >&2
  [ -z "$step_pid" ] || stop_session "$step_pid" "$1"
  stop_background
  if [ -n "$suite_tree" ]; then
    "$root/tools/wine-env.sh" stop "$suite_tree/testenv/wine" || true
    "$root/tools/testdb.sh" stop "$suite_tree/testenv/db" || true
    "$root/tools/testmaria.sh" stop "$suite_tree/testenv/maria" || true
  fi
  exit "$2"
}
trap stop_background EXIT
trap 'interrupted INT 130' INT
trap 'interrupted TERM 143' TERM
trap 'interrupted HUP 129' HUP

# --- the tests -----------------------------------------------------------------------

step "$root/tools/setup.sh"
step "$root/tools/build.sh" native win32 tools
mkdir -p "$build"

status=0
run() {
  local tree=$1; shift
  echo "== test $tree"
  suite_tree=$build/$tree
  if ! step ctest --test-dir "$build/$tree" --output-on-failure "$@"; then
    status=1
  fi
  suite_tree=
}

run native -j "$(nproc)"

# The native programs people run, built without sanitizers: qxcheck on a
# healthy test database (on the native tree's port, free again) exits 0.
echo "== tools"
tools_db=$build/tools/testenv/db
suite_tree=$build/tools
if step "$root/tools/testdb.sh" start "$tools_db" $(($(qx_test_port_base) + 1)); then
  step env ODBCINI="$tools_db/odbc.ini" "$build/tools/bin/qxcheck" || status=1
else
  status=1
fi
step "$root/tools/testdb.sh" stop "$tools_db" || status=1
suite_tree=

background build-win64 "$root/tools/build.sh" win64
# GUI tests share one display and the keyboard focus: one at a time.
run win32 -j 1
finish build-win64 || { echo "test.sh: FAILED" >&2; exit 1; }

# The release package, built twice in different folders: the same bytes.
background package "$root/tools/package.sh" --twice
run win64 -j 1
step "$root/tools/fuzz.sh" 60 || status=1
echo "== release package"
if finish package; then
  # Signed with a throwaway certificate, from the same release build.
  echo "== signed release package"
  step "$root/tests/release/signed_package_test.sh" || status=1
else
  status=1
fi

if [ $status -ne 0 ]; then
  echo "test.sh: FAILED" >&2
else
  echo "test.sh: all test suites passed"
fi
exit $status
