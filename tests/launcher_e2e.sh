#!/usr/bin/env bash
# The launcher end to end under Wine: a release published with the publishing tool and served on
# the update server's port, an installation with stale and missing files, then the real window
# driven from outside: its start-up run, the registry, the outline, the buttons, Full Check and
# START.
#   launcher_e2e.sh WINE_RUN LAUNCHER PUBLISH DRIVER GAME PORT WORK_DIR
set -euo pipefail
wine=$1 launcher=$2 publish=$3 driver=$4 game=$5 port=$6
work=$7/launcher-e2e
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/release/system" "$work/release/data/maps" "$work/srv/upd/news" "$work/inst/data"
state="$work/http-state"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
cleanup() {
  "$wine" taskkill /IM Glintpost.exe /F >/dev/null 2>&1 || true
  "$top/scripts/test-http-server" stop "$state"
}
trap cleanup EXIT

# The release: the launcher itself, a stand-in game and some data; revision 5.
cp "$launcher" "$work/release/Glintpost.exe"
cp "$game" "$work/release/system/dm.exe"
head -c 300000 /dev/urandom >"$work/release/data/a.dat"
head -c 70000 /dev/zero | tr '\0' 'q' >"$work/release/data/maps/b.dat"
printf 'Welcome to Quillmarsh\r\n' >"$work/release/readme.txt"
"$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --rev 5 --self Glintpost.exe \
  --critical 'system/*' --quiet || fail "publishing the release"
printf '<html><body><h1>Quillmarsh news</h1></body></html>\n' >"$work/srv/upd/news/index.html"
"$top/scripts/test-http-server" start "$state" "$work/srv" "$port"

# The installation: the same launcher, one stale file, the rest missing; no revision stored.
cp "$launcher" "$work/inst/Glintpost.exe"
echo stale >"$work/inst/data/a.dat"
"$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true

(cd "$work/inst" && exec "$wine" Glintpost.exe </dev/null >/dev/null 2>&1) &
"$wine" "$driver" wait-run 60 | tee "$work/run.txt" | tr -d '\r'
grep -q "run ended: All the files have been updated" "$work/run.txt" || fail "start-up run"
for f in system/dm.exe data/a.dat data/maps/b.dat readme.txt; do
  cmp -s "$work/release/$f" "$work/inst/$f" || fail "$f is not the release's"
done
grep -q "GET /upd/news/index.html" "$state/requests.log" || fail "the news page was not requested"
"$wine" reg query 'HKCU\Software\Quillmarsh\Updater' /v Revision | tr -d '\r' | grep -q 'REG_DWORD.*0x5' ||
  fail "revision 5 not stored"
"$wine" "$driver" status | tr -d '\r'
"$wine" "$driver" region | tr -d '\r' || fail "window outline"
"$wine" "$driver" hover | tr -d '\r' || fail "button pictures"
"$wine" "$driver" screenshot "Z:$work/main-window.bmp" | tr -d '\r' || fail "main window pixels"
"$wine" "$driver" screenshot "Z:$work/settings-window.bmp" settings | tr -d '\r' ||
  fail "settings window pixels"

# Full Check: every file is verified again, and the one damaged since is installed anew.
echo damaged >"$work/inst/data/maps/b.dat"
"$wine" "$driver" click fullcheck
"$wine" "$driver" wait-status "All the files have been updated" 60 | tr -d '\r' ||
  fail "full check"
cmp -s "$work/release/data/maps/b.dat" "$work/inst/data/maps/b.dat" || fail "full check left b.dat"

# START: the game starts in its own folder and the launcher closes.
"$wine" "$driver" click start
"$wine" "$driver" wait-closed 20 | tr -d '\r' || fail "the launcher stayed open"
# The report is written in pieces: wait for the whole of it.
started="$work/inst/system/started-in.txt"
for _ in $(seq 100); do grep -qi 'inst\\system$' "$started" 2>/dev/null && break; sleep 0.1; done
grep -qi 'inst\\system$' "$started" || fail "the game did not start in system"
echo "launcher end to end: all checks hold"
