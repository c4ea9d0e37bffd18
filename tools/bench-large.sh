#!/usr/bin/env bash
# The card at growing OnDuty sizes, on a PostgreSQL cluster and a MariaDB server of its own
# (as the test fixtures start them), without an index, with the index on
# OnDuty(UserID, HotelDate) and with that and one on HotelUser(AccessCode): ms per card,
# median and p95. Not part of tools/test.sh: 10^7 rows take minutes to make on each engine.
#
# Usage: tools/bench-large.sh [postgresql|mariadb ...] [-- BENCHMARK-OPTIONS]
#   e.g. tools/bench-large.sh -- --sizes 10000,100000,1000000,10000000 --budget 20
# Options of the program (tests/card/large_site_benchmark.cpp): --sizes N,N,... (default
# 10000,100000,1000000), --cards N per size with an index (200), --budget SECONDS per size
# without one (30). The tables go to stdout, progress to stderr.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

engines=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do engines+=("$1"); shift; done
[ $# -eq 0 ] || shift
[ ${#engines[@]} -gt 0 ] || engines=(postgresql mariadb)

"$qx_root/tools/build.sh" bench >&2
for engine in "${engines[@]}"; do
  case $engine in postgresql | mariadb) ;; *) echo "bench-large.sh: unknown engine $engine" >&2; exit 2 ;; esac
  QX_SOURCE_DIR=$qx_root QX_TEST_ENGINE=$engine \
    "$qx_build/bench/tests/card/large_site_benchmark" --dir "$qx_build/bench/large-db" "$@"
done
