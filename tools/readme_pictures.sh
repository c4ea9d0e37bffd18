#!/usr/bin/env bash
# The README's pictures of the clock-in dialog, from the scripted demo's
# screenshots (tools/demo.sh --scripted: the shipped i686 DLL under the WoW64
# Wine on a private display): after a stored card and after the same card
# refused. Written to docs/ as small PNG files (64 colours, no time stamps
# in them), to commit.
#
#   tools/readme_pictures.sh
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$qx_root
screens=$qx_build/demo/screens

"$root/tools/demo.sh" --scripted
mkdir -p "$root/docs"
# demo screenshot -> picture in docs/
pictures=(2-clock-in-stored:clock-in-stored 3-clock-in-duplicate:clock-in-refused)
for p in "${pictures[@]}"; do
  from=$screens/${p%%:*}.png to=$root/docs/${p#*:}.png
  convert "$from" -strip -dither None -colors 64 -define png:exclude-chunks=date,time -define png:compression-level=9 \
    "PNG8:$to"
  echo "readme_pictures: $to ($(identify -format '%wx%h' "$to"), $(stat -c %s "$to") bytes)"
done
