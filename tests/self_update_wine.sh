#!/usr/bin/env bash
# The self-update for real under Wine: version A of the launcher runs, the list's self entry
# names version B, and the script that A writes and starts must kill A, put B in its place and
# start it. With a minisign secret key, the list is signed with it by Debian's minisign, for
# stubs built with the key. Usage:
#   self_update_wine.sh WINE_RUN STUB_A STUB_B HTTP_STATE SERVED_ROOT [SECRET_KEY]
set -euo pipefail
wine_run=$1 stub_a=$2 stub_b=$3 http_state=$4 root=$5 key=${6:-}
name=self_update${key:+_signed}
dir="$root/$name"
# However the script ends: the replacement script first, so that it starts no launcher after the
# kill, then every launcher, then the folder.
cleanup() {
  "$wine_run" taskkill /IM cmd.exe /F >/dev/null 2>&1 || true
  "$wine_run" taskkill /IM launcher.exe /F >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
rm -rf "$dir"
# A folder name that the command processor would misread in a script that names it: a blank,
# "%" and a letter outside ASCII.
inst="$dir/inst 100% é"
mkdir -p "$inst" "$dir/srv"
cp "$stub_a" "$inst/launcher.exe"
printf '%s' "$(cat "$http_state/port" | sed 's|^|http://127.0.0.1:|')/$name/srv" >"$inst/patch-url.txt"
bzip2 -c "$stub_b" >"$dir/srv/launcher.exe.bz2"
digest=$(md5sum <"$stub_b" | cut -d' ' -f1)
size=$(stat -c %s "$dir/srv/launcher.exe.bz2")
printf '[settings]\r\nRev|1\r\nModHosts|0\r\n[/settings]\r\n[self]\r\nlauncher.exe|%s|%s\r\n[/self]\r\n' \
  "$digest" "$size" | bzip2 -c >"$dir/srv/files.lst.bz2"
if [ -n "$key" ]; then
  minisign -S -s "$key" -m "$dir/srv/files.lst.bz2" -t 'rev:1' >/dev/null
fi

(cd "$inst" && exec "$wine_run" launcher.exe </dev/null >/dev/null 2>&1) &
for _ in $(seq 150); do
  grep -q '^B finished' "$inst/runs.log" 2>/dev/null && break
  sleep 0.2
done

fail() { echo "self_update: $*" >&2; cat "$inst/runs.log" >&2 || true; ls -la "$inst" >&2; exit 1; }
grep -q '^B finished' "$inst/runs.log" || fail "version B never finished a run"
cmp -s "$inst/launcher.exe" "$stub_b" || fail "launcher.exe is not version B"
for gone in launcher.exe.New launcher.exe.bz2 files.lst files.lst.bz2; do
  [ ! -e "$inst/$gone" ] || fail "$gone is left"
done
for _ in $(seq 25); do [ ! -e "$inst/Update.bat" ] && break; sleep 0.2; done
[ ! -e "$inst/Update.bat" ] || fail "Update.bat is left"
expected=$'A started\nA finished\nB started\nB finished'
[ "$(tr -d '\r' <"$inst/runs.log" | grep -E '^[AB] (started|finished)')" = "$expected" ] ||
  fail "runs.log is not A's run, then B's"
! grep -q 'Update Failed' "$inst/runs.log" || fail "a run failed"
echo "$name: A was replaced by B, which ran"
