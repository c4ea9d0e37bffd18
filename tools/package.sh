#!/usr/bin/env bash
# The release for sites: an optimised, stripped i686 qxempduty.dll, qxtable.exe
# and qxcheck.exe, their debug information kept apart (tied to them by
# .gnu_debuglink), and two zip files:
#   dist/qxempduty-<version>-win32.zip          the DLL, qxtable.exe, qxcheck.exe, the site guide,
#                                               SHA256SUMS
#   dist/qxempduty-<version>-win32-symbols.zip  the three .debug files
#
#   tools/package.sh                build into build/release, package into dist/
#   tools/package.sh --twice        the same, then once more from a copy of the sources in
#                                   another folder, and compare the two byte for byte (fails
#                                   naming the files that differ)
#   tools/package.sh --dist DIR     the zips into DIR instead of dist/
#
# Signed: with QX_SIGN_PKCS12 and its password in the environment (see
# tools/sign.sh, which also takes a time-stamping server's address), the DLL
# and the two programs ship with an Authenticode signature, each verified
# after signing; without them, unsigned. The stripped binaries are padded to
# the 8-byte boundary a signature starts on (tools/pe_pad.py), so that a
# shipped file without its signature is exactly the unsigned one, and
# tools/sign.sh checks that it is. SHA256SUMS lists the files as shipped.
#
# Reproducible: the same commit gives the same bytes wherever it is built.
# SOURCE_DATE_EPOCH (default: the commit's date) fixes the times in the zips
# and the signing time in the signatures; only a time stamp, which carries
# the moment of signing, makes two signed builds differ.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$qx_root
build=$qx_build

usage() { echo "usage: tools/package.sh [--twice] [--dist DIR]" >&2; exit 2; }
twice=0
dist_dir=$root/dist
while [ $# -gt 0 ]; do
  case $1 in
  --twice) twice=1 ;;
  --dist) [ $# -ge 2 ] || usage; dist_dir=$(mkdir -p "$2" && cd "$2" && pwd); shift ;;
  *) usage ;;
  esac
  shift
done
signing=0
[ -z "${QX_SIGN_PKCS12:-}" ] || signing=1
# ccache's base_dir hands the compiler source paths relative to the build
# folder, which the build's -ffile-prefix-map does not map: the debug files,
# and the debug link's checksum in the binaries, would then name the folders.
unset CCACHE_BASEDIR

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(qxempduty VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
triple=i686-w64-mingw32
programs=(qxempduty.dll qxtable.exe qxcheck.exe)
shipped=(qxempduty.dll qxtable.exe qxcheck.exe qxempduty-site-guide.txt)

# package SOURCE BUILD DIST: one release build of the sources in SOURCE.
package() {
  local src=$1 out=$2 dist=$3 stage f how=unsigned
  echo "== release build of $src in $out"
  qx_configure "$src" "$out" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQX_RELEASE=ON -DQX_BUILD_TESTS=OFF
  qx_build_tree "$out" --target qxempduty qxtable qxcheck

  # stage/unsigned: the stripped binaries, the same bytes from every build;
  # stage/package: the files as shipped.
  stage=$out/stage
  rm -rf "$stage"
  mkdir -p "$stage/unsigned" "$stage/package" "$stage/symbols"
  for f in "${programs[@]}"; do
    "$triple-objcopy" --only-keep-debug "$out/bin/$f" "$stage/symbols/$f.debug"
    "$triple-strip" --strip-all -o "$stage/unsigned/$f" "$out/bin/$f"
    # The link names the debug file by its name alone, with its checksum.
    (cd "$stage/symbols" && "$triple-objcopy" --add-gnu-debuglink="$f.debug" "$stage/unsigned/$f")
  done
  python3 "$src/tools/pe_pad.py" "${programs[@]/#/$stage/unsigned/}" >/dev/null

  # The static checks disassemble the exports by their symbols: they read
  # the DLL as linked, whose code check_release.py finds unchanged in the
  # stripped one.
  python3 "$src/tests/static/check_dll.py" "$out/bin/qxempduty.dll" "$triple-objdump" >"$stage/check_dll.log" ||
    { cat "$stage/check_dll.log" >&2; echo "package: the release DLL fails its static checks" >&2; return 1; }
  python3 "$src/tests/static/check_release.py" "$stage/unsigned" "$stage/symbols" "$triple" "$out/bin" ||
    { echo "package: the release binaries fail their checks" >&2; return 1; }
  # What sites install loads on Windows XP SP3: no import XP lacks.
  (cd "$stage/unsigned" && python3 "$src/tests/static/check_xp_imports.py" --cc "$triple-gcc-posix" \
    --objdump "$triple-objdump" "${programs[@]}") ||
    { echo "package: the release binaries import functions Windows XP lacks" >&2; return 1; }

  if [ $signing = 1 ]; then
    "$src/tools/sign.sh" "$stage/package" "${programs[@]/#/$stage/unsigned/}" ||
      { echo "package: signing failed" >&2; return 1; }
    how=signed
  else
    cp "${programs[@]/#/$stage/unsigned/}" "$stage/package/"
  fi
  cp "$src/resources/site-guide.txt" "$stage/package/qxempduty-site-guide.txt"
  (cd "$stage/package" && sha256sum "${shipped[@]}" >SHA256SUMS)

  mkdir -p "$dist"
  rm -f "$dist/qxempduty-$version-win32.zip" "$dist/qxempduty-$version-win32-symbols.zip"
  python3 "$src/tools/reproducible_zip.py" "$dist/qxempduty-$version-win32.zip" "$stage/package" \
    "${shipped[@]}" SHA256SUMS
  python3 "$src/tools/reproducible_zip.py" "$dist/qxempduty-$version-win32-symbols.zip" "$stage/symbols" \
    "${programs[@]/%/.debug}"
  # What a site unpacks: exactly these files, each matching its line of SHA256SUMS.
  rm -rf "$stage/unpacked"
  python3 -c '
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
want = sys.argv[3:]
if names != want:
    sys.exit("package: the zip holds %r, not %r" % (names, want))
z.extractall(sys.argv[2])
 ' "$dist/qxempduty-$version-win32.zip" "$stage/unpacked" "${shipped[@]}" SHA256SUMS
  (cd "$stage/unpacked" && sha256sum --quiet -c SHA256SUMS) ||
    { echo "package: the unpacked files do not match SHA256SUMS" >&2; return 1; }
  echo "package: $dist/qxempduty-$version-win32.zip ($(stat -c %s "$stage/package/qxempduty.dll") bytes of DLL, $how), file list and sums checked"
}

package "$root" "$build/release" "$dist_dir"
[ $twice = 1 ] || exit 0

# The second build: the same files in another folder, built into another.
copy=$build/repro/src
rm -rf "$build/repro"
mkdir -p "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - ) | tar -xf - -C "$copy"
package "$copy" "$build/repro/release" "$build/repro/dist"

differ=()
for f in "${programs[@]}"; do
  cmp -s "$build/release/stage/unsigned/$f" "$build/repro/release/stage/unsigned/$f" || differ+=("$f")
  cmp -s "$build/release/stage/symbols/$f.debug" "$build/repro/release/stage/symbols/$f.debug" || differ+=("$f.debug")
done
zips=("qxempduty-$version-win32.zip" "qxempduty-$version-win32-symbols.zip")
# A time stamp carries the moment of signing: then the signed binaries, and
# the zip that holds them, differ; their unsigned bytes are compared above.
if [ $signing = 1 ] && [ -n "${QX_SIGN_TIMESTAMP_URL:-}" ]; then
  zips=("qxempduty-$version-win32-symbols.zip")
fi
for z in "${zips[@]}"; do
  cmp -s "$dist_dir/$z" "$build/repro/dist/$z" || differ+=("$z")
done
echo "package: SHA-256 of the two builds:"
(cd "$dist_dir" && sha256sum "${zips[@]}") | sed 's/^/  first:  /'
(cd "$build/repro/dist" && sha256sum "${zips[@]}") | sed 's/^/  second: /'
if ((${#differ[@]})); then
  echo "package: FAILED: the two builds differ in ${differ[*]}" >&2
  exit 1
fi
echo "package: the two builds are identical"
