#!/usr/bin/env bash
# A player one release behind, under Wine: two releases published by the publishing tool, the
# second with deltas from the first, and the real launcher on an installation of the first. It
# installs the second through the deltas (the server's log shows the deltas fetched and no package
# of a patched file); a file the player changed and a delta damaged on the server both end with
# the file's package; every run leaves the release byte for byte and nothing else behind.
#   deltas_wine.sh WINE_RUN LAUNCHER PUBLISH DRIVER PORT WORK_DIR
set -euo pipefail
wine=$1 launcher=$2 publish=$3 driver=$4 port=$5
work=$6/deltas-wine
top=$(cd "$(dirname "$0")/.." && pwd)
state="$work/http-state"
. "$top/tests/launcher_runs.sh"
fresh_work release/data srv/upd/news first
cleanup() {
  stop_launcher
  "$top/scripts/test-http-server" stop "$state"
  rm -rf "$work"
}
trap cleanup EXIT

# Release 1: the launcher, a 24 MiB pack of random entries, a text and a file that stays.
cp "$launcher" "$work/release/Glintpost.exe"
head -c $((24 << 20)) /dev/urandom >"$work/release/data/pack.dat"
seq 1 40000 | sed 's/^/line /' >"$work/release/data/text.txt"
head -c 100000 /dev/urandom >"$work/release/data/same.dat"
publish_release() {
  "$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --rev "$1" \
    --self Glintpost.exe --delta-history 3 --quiet || fail "publishing revision $1"
}
publish_release 1
cp -r "$work/release/." "$work/first"

# Release 2: three entries of the pack replaced, a line of the text changed, a new file.
for at in 3 11 19; do
  head -c 200000 /dev/urandom |
    dd of="$work/release/data/pack.dat" bs=1M seek="$at" conv=notrunc status=none
done
sed -i 's/^line 20000$/line twenty thousand/' "$work/release/data/text.txt"
head -c 5000 /dev/urandom >"$work/release/data/new.dat"
publish_release 2
printf '<html><body>news</body></html>\n' >"$work/srv/upd/news/index.html"
"$top/scripts/test-http-server" start "$state" "$work/srv" "$port"
files="Glintpost.exe data/pack.dat data/text.txt data/same.dat data/new.dat"
ls "$work/srv/upd/patch/deltas/"*.gpd >/dev/null 2>&1 || fail "the tool wrote no delta"

# The served files of the run asked for, one a line, from the log's line FROM on.
asked_since() {
  tail -n +"$1" "$state/requests.log" | sed -n 's|^GET /upd/patch/\([^ ]*\) .*|\1|p' | sort
}
# The bytes of the served files named on standard input.
served_bytes() {
  local total=0 name
  while read -r name; do total=$((total + $(stat -c %s "$work/srv/upd/patch/$name"))); done
  echo "$total"
}

# One run on an installation of release 1 (SETUP, when given, is run in it first): the release is
# then installed byte for byte, nothing else is left, and $asked holds what the run fetched.
run_on_first() {
  local what=$1 setup=${2:-}
  rm -rf "$work/inst"
  cp -r "$work/first" "$work/inst"
  [ -z "$setup" ] || (cd "$work/inst" && eval "$setup")
  "$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true
  local from status
  from=$(($(wc -l <"$state/requests.log") + 1))
  status=$(run_launcher)
  [ "$status" = "All the files have been updated" ] || fail "$what: \"$status\""
  for f in $files; do
    cmp -s "$work/release/$f" "$work/inst/$f" || fail "$what: $f is not the release's"
  done
  local left
  left=$(cd "$work/inst" && find . -type f | sort | tr '\n' ' ')
  [ "$left" = "./Glintpost.exe ./data/new.dat ./data/pack.dat ./data/same.dat ./data/text.txt " ] ||
    fail "$what: left behind: $left"
  asked=$(asked_since "$from" | grep -v '^files\.lst' || true)
}

run_on_first "one release behind"
echo "$asked" | grep -q '^data/pack\.dat\.bz2$' && fail "the pack's package was fetched: $asked"
[ "$(echo "$asked" | grep -c '^deltas/.*\.gpd$')" = 2 ] ||
  fail "not the deltas of the pack and the text: $asked"
through_deltas=$(echo "$asked" | served_bytes)
packages=$(printf 'data/pack.dat.bz2\ndata/text.txt.bz2\ndata/new.dat.bz2\n' | served_bytes)
echo "one release behind: installed through the deltas, $through_deltas bytes fetched" \
  "against $packages bytes of packages"

run_on_first "a pack the player changed" \
  "printf changed | dd of=data/pack.dat bs=1 seek=5 conv=notrunc status=none"
echo "$asked" | grep -q '^data/pack\.dat\.bz2$' || fail "no package for the changed pack: $asked"
echo "$asked" | grep -q "^deltas/$(md5sum <"$work/release/data/pack.dat" | cut -c1-32)-" &&
  fail "a delta was fetched for the changed pack: $asked"
echo "a pack the player changed: its package installed it"

pack_delta=deltas/$(md5sum <"$work/release/data/pack.dat" | cut -c1-32)-$(
  md5sum <"$work/first/data/pack.dat" | cut -c1-32).gpd
[ -f "$work/srv/upd/patch/$pack_delta" ] || fail "no delta $pack_delta"
cp "$work/srv/upd/patch/$pack_delta" "$work/kept.gpd"
printf 'X' | dd of="$work/srv/upd/patch/$pack_delta" bs=1 seek=100 conv=notrunc status=none
run_on_first "a damaged delta on the server"
cp "$work/kept.gpd" "$work/srv/upd/patch/$pack_delta"
echo "$asked" | grep -q "^$pack_delta$" || fail "the damaged delta was not fetched: $asked"
echo "$asked" | grep -q '^data/pack\.dat\.bz2$' || fail "no package after the damaged delta: $asked"
echo "a damaged delta on the server: the package installed the pack"
echo "deltas end to end: all checks hold"
