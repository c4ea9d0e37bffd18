#!/usr/bin/env bash
# Builds the packet-reader fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in a CMake tree of its own, build/fuzz, from the
# library's targets, and runs it for the given number of seconds (default 60).
# Exits non-zero when it finds a crash, a hang or a sanitizer report.
# Usage: tools/fuzz.sh [seconds]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
seconds=${1:-60}
out=$qx_build/fuzz
mkdir -p "$out/corpus" "$out/seeds" "$out/artifacts"

# C++20, -g -O1, frame pointers, and a sanitizer report ends the run
# (QX_SANITIZE); QX_FUZZ adds the fuzzer's coverage to every object.
echo "== build fuzz"
qx_configure "$qx_root" "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DQX_FUZZ=ON -DQX_SANITIZE=ON -DQX_BUILD_TESTS=OFF
qx_build_tree "$out" --target packet_fuzzer make_seeds
"$out/make_seeds" "$out/seeds"

echo "== fuzz packet readers for ${seconds}s"
"$out/packet_fuzzer" "$out/corpus" "$out/seeds" -max_total_time="$seconds" -timeout=10 \
  -max_len=65536 -artifact_prefix="$out/artifacts/" -print_final_stats=1 2>"$out/fuzz.log" || {
  tail -60 "$out/fuzz.log" >&2
  echo "fuzz.sh: the fuzzer found a fault; the input is in $out/artifacts/" >&2
  exit 1
}
grep -E '^(stat::number_of_executed_units|#[0-9]+ +DONE)' "$out/fuzz.log" || true
