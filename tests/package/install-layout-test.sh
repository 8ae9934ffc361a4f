#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: every file in its freedesktop or Debian place, a
# valid desktop entry, and the installed programs running from there.
# Usage: install-layout-test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tester-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
chmod 755 "$prefix"

cmake --install "$1" --prefix "$prefix" >/dev/null
while read -r file; do
  [ -f "$prefix/$file" ] || { echo "FAIL: $file was not installed" >&2; exit 1; }
done < "$here/installed-files.txt"
desktop-file-validate "$prefix/share/applications/tester.desktop"
"$prefix/bin/tester" --version
bash "$here/installed-start-up.sh" "$prefix"
