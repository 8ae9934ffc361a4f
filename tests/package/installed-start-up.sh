#!/usr/bin/env bash
# Starts the programs installed under PREFIX as a user of the line would: the control program on
# a fresh home folder (no data folder yet), offscreen, against the installed simulator, whose
# tests it stores in a record file. Passes when the start-up seeded the data folder from
# PREFIX/share/tester, a test made at the simulator was stored, and nothing under the prefix
# changed. As root, both programs run as nobody, as an operator would run them.
# Usage: installed-start-up.sh PREFIX
set -euo pipefail
prefix=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tester-installed.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
# A user's session: nothing of the caller's environment, no display.
user_env=(env -i "HOME=$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
run_as_user() { "${as_user[@]}" "${user_env[@]}" "$@"; }
# In the background, started as a command and not through the function above, so that the pid
# kept for the cleanup is the program's own and not a subshell's that would leave it running.
start_as_user() {
  local log=$1
  shift
  "${as_user[@]}" "${user_env[@]}" "$@" > "$log" 2>&1 &
  pids+=($!)
}

home="$work/home"
data="$home/.local/share/tester"
link="$work/tester.tty"
records="$home/line.mdb"
# The one file the user brings: config.ini, naming the serial line and the record file that
# every finished test is stored in. The shipped files are to come from the start-up.
mkdir -p "$data"
printf '[system]\r\nScannersType=0\r\nautosave=1\r\nsavepath=%s\r\n[ports]\r\nCom1=%s\r\n' \
  "$records" "$link" > "$data/config.ini"
cp "$prefix/share/tester/record.mdb" "$records"
chmod -R u+w "$work"
if [ "${#as_user[@]}" -gt 0 ]; then chown -R 65534:65534 "$work"; fi
chmod 755 "$work"
touch "$work/before-start"
ls -lR "$prefix/share/tester" > "$work/shipped-before.txt"

start_as_user "$work/sim.log" "$prefix/bin/tester-sim" --link "$link" --speed 20 --auto-start 1
for _ in $(seq 100); do [ -L "$link" ] && break; sleep 0.1; done
[ -L "$link" ] || fail "the installed tester-sim did not make its link"
grep -qxF "# group 1 of $prefix/share/tester/sysset.mdb" "$work/sim.log" ||
  fail "the installed tester-sim did not read the installed sysset.mdb"

start_as_user "$work/tester.log" "$prefix/bin/tester"
tester_pid=${pids[-1]}
stored=0
for _ in $(seq 600); do
  kill -0 "$tester_pid" 2>/dev/null || fail "the installed tester ended during its start-up"
  if [ -f "$records" ]; then
    stored=$(run_as_user sqlite3 "$records" 'SELECT count(*) FROM record' 2>/dev/null || echo 0)
  fi
  [ "$stored" -ge 1 ] && break
  sleep 0.1
done
[ "$stored" -ge 1 ] || fail "no test of the simulator was stored within a minute"

# The settings file's only change at the first start is its FTP password, sealed in place.
settings_without_password() {
  cp "$1" "$work/settings.mdb"
  sqlite3 "$work/settings.mdb" "UPDATE SoftSet SET FTPpassword = ''" || fail "cannot read $1"
  sqlite3 "$work/settings.mdb" .dump
}
ftp_password() { sqlite3 "$1" 'SELECT FTPpassword FROM SoftSet' || fail "cannot read $1"; }

for shipped in "$prefix"/share/tester/*; do
  own="$data/$(basename "$shipped")"
  if [ "$(basename "$shipped")" = sysset.mdb ]; then
    [ "$(settings_without_password "$shipped")" = "$(settings_without_password "$own")" ] ||
      fail "$own is not a copy of $shipped apart from its FTP password"
    [ -n "$(ftp_password "$own")" ] && [ "$(ftp_password "$own")" != "$(ftp_password "$shipped")" ] ||
      fail "the shipped FTP password in $own was not sealed at the first start"
  else
    cmp -s "$shipped" "$own" || fail "$own is not a copy of $shipped"
  fi
  [ "$(stat -c %u "$own")" = "$(stat -c %u "$home")" ] || fail "$own does not belong to the user"
done
ls -lR "$prefix/share/tester" > "$work/shipped-after.txt"
cmp -s "$work/shipped-before.txt" "$work/shipped-after.txt" ||
  fail "the shipped folder changed: $(diff "$work/shipped-before.txt" "$work/shipped-after.txt")"
[ -z "$(find "$prefix/share/tester" "$prefix/bin" -newer "$work/before-start")" ] ||
  fail "something under $prefix was written"
echo "installed start-up: data folder seeded, $stored test(s) stored, nothing written under $prefix"
