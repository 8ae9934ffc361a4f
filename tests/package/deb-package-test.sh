#!/usr/bin/env bash
# The Debian package, as a line's PC gets it: made by CPack from the build, its control fields
# and file list checked, installed into this machine with dpkg, started as a user would, and
# removed again, leaving nothing behind. Needs root; the package is removed even when a check
# fails. Skipped (status 77) without root, or where a package "tester" is installed already.
# Usage: deb-package-test.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
version=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' tester 2>/dev/null | grep -q 'installed'; then
  echo "skipped: a package tester is installed on this machine already"
  exit 77
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/tester-deb.XXXXXX")
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then dpkg --purge tester >/dev/null || true; fi
  rm -rf "$out"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/tester_*.deb)

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tester ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for needed in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libsqlite3-0 fonts-noto-cjk \
  fonts-dejavu-core; do
  grep -qE "(^|, )$needed( |,|$)" <<< "$depends" || fail "Depends lacks $needed: $depends"
done

# Paths as dpkg names them: ./usr/... for the contents.
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's#^\./#/#; s#/$##' | grep -v '^$' \
  > "$out/contents.txt"
while read -r file; do
  grep -qxF "/usr/$file" "$out/contents.txt" || fail "the package lacks /usr/$file"
done < "$here/installed-files.txt"
stray=$(grep -vE '^/usr(/bin(/(tester|tester-sim|transfer-decode|tester-verify|tester-board))?|/lib(/systemd(/system(/tester-board\.service)?)?)?|/share(/tester(/.*)?|/tester-board(/tester-board\.conf)?|/doc(/tester(/central\.sql)?)?|/applications(/tester\.desktop)?|/icons(/hicolor(/[^/]+(/apps(/tester\.(png|svg))?)?)?)?)?)?$' \
  "$out/contents.txt" || true)
[ -z "$stray" ] || fail "the package holds files outside its places: $stray"

# What the package brings that the machine did not have must all go again on removal.
while read -r path; do
  [ -e "$path" ] || echo "$path"
done < "$out/contents.txt" > "$out/new-paths.txt"

installed=1
dpkg --install "$deb" >/dev/null
dpkg-query -W -f='${Status}' tester | grep -q 'install ok installed' || fail "not installed"
/usr/bin/tester --version | grep -qxF "tester $("$build/bin/tester" --version | cut -d' ' -f2)" ||
  fail "the installed tester reports another version"
desktop-file-validate /usr/share/applications/tester.desktop
bash "$here/installed-start-up.sh" /usr
# The board's unit is installed, not enabled, and its config is laid out for the administrator,
# readable by root only.
[ "$(stat -c %a /etc/tester-board/tester-board.conf)" = 600 ] || fail "the board's config is not 600"
/usr/bin/tester-board --version >/dev/null || fail "the installed tester-board does not start"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /usr/lib/systemd/system/tester-board.service ||
    fail "the board's unit does not verify"
fi
[ ! -e /etc/systemd/system/multi-user.target.wants/tester-board.service ] ||
  fail "the board's unit was enabled"

dpkg --purge tester >/dev/null
installed=0
if dpkg-query -W -f='${Status}' tester 2>/dev/null | grep -q 'installed'; then
  fail "still installed after removal"
fi
[ ! -e /etc/tester-board ] || fail "the board's config is left behind after purge"
left=$(while read -r path; do [ -e "$path" ] && echo "$path"; done < "$out/new-paths.txt" || true)
[ -z "$left" ] || fail "left behind after removal: $left"
echo "package $(basename "$deb"): fields, contents, install, start-up and removal checked"
