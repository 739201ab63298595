#!/usr/bin/env bash
# Usage: make_package.sh WINDOWS_BUILD OUT_DIR
# Puts the Windows programs of WINDOWS_BUILD (built already) into
# OUT_DIR/quarrow-upgrade-<version>-<commit>-windows-x64.zip and prints its path. The name carries what the
# programs' --version says, taken from the same generated file. The zip holds one folder with:
#   the six programs at its top, each as .exe (to double-click) and .com (for a command prompt)
#   README.txt, the guide for the person who runs them (packaging/windows-guide.txt, Windows line ends)
#   tools/: adtdump, mkv6 and gensample, for developers and support
# Used by scripts/package and by the test that unpacks the package under wine.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

built_from="$build/src/shell/source_version_built.cpp"
# const SourceVersion kBuiltFrom{"1.0.0", "21d04e0a1b2c", "2026-12-16", false};
read -r version commit modified < <(sed -n 's/.*kBuiltFrom{"\([^"]*\)", "\([^"]*\)", "[^"]*", \([a-z]*\)}.*/\1 \2 \3/p' "$built_from")
[ -n "$version" ] || { echo "no version in $built_from" >&2; exit 1; }
label=${commit:-unknown}
[ "$modified" = true ] && label="$label-modified"
name="quarrow-upgrade-$version-$label-windows-x64"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/tools"
for program in upgrade4x upgrade5x upgrade31x upgrade30x upgrade252 upgrade211; do
  cp "$build/src/apps/$program.exe" "$build/src/apps/$program.com" "$stage/$name/"
done
cp "$build/tools/adtdump.exe" "$build/tools/mkv6.exe" "$build/tools/gensample.exe" "$stage/$name/tools/"
# CR LF exactly once per line, whatever the line ends of the checkout.
python3 -c 'import sys; t=open(sys.argv[1],"rb").read().replace(b"\r\n",b"\n"); open(sys.argv[2],"wb").write(t.replace(b"\n",b"\r\n"))' \
  "$source_dir/packaging/windows-guide.txt" "$stage/$name/README.txt"
x86_64-w64-mingw32-strip "$stage/$name"/*.exe "$stage/$name"/*.com "$stage/$name"/tools/*.exe
rm -f "$out/$name.zip"
(cd "$stage" && zip -qr -X "$out/$name.zip" "$name")
echo "$out/$name.zip"
