#!/usr/bin/env bash
# The real launcher built with two update hosts, under Wine: whatever the first host gets wrong
# (it is down, it answers the list with an error page, it serves a damaged and a cut package),
# the run installs the release byte for byte, taking from the second host what it must.
#   mirrors_wine.sh WINE_RUN LAUNCHER PUBLISH DRIVER FIRST_PORT SECOND_PORT WORK_DIR
set -euo pipefail
wine=$1 launcher=$2 publish=$3 driver=$4 first_port=$5 second_port=$6
work=$7/mirrors-wine
top=$(cd "$(dirname "$0")/.." && pwd)
# fail and stop_launcher as the other launcher tests have them; this test has two servers.
state="$work/first-state"
. "$top/tests/launcher_runs.sh"
fresh_work release/system release/data srv/upd/news
cleanup() {
  stop_launcher
  "$top/scripts/test-http-server" stop "$work/first-state"
  "$top/scripts/test-http-server" stop "$work/second-state"
  rm -rf "$work"
}
trap cleanup EXIT

cp "$launcher" "$work/release/Glintpost.exe"
head -c 20000 /dev/urandom >"$work/release/system/dm.exe"
head -c 300000 /dev/urandom >"$work/release/data/a.dat"
head -c 70000 /dev/urandom >"$work/release/data/b.dat"
printf 'Welcome to Quillmarsh\r\n' >"$work/release/readme.txt"
"$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --rev 5 --self Glintpost.exe \
  --critical 'system/*' --quiet || fail "publishing the release"
printf '<html><body><h1>Quillmarsh news</h1></body></html>\n' >"$work/srv/upd/news/index.html"
files="system/dm.exe data/a.dat data/b.dat readme.txt"

# One row: the first host as the row makes it (its folder is a copy of the release's), the second
# serving the release; then a run on an installation with a stale and missing files, which must
# install the release byte for byte and ask the second host for exactly what the row names.
#   row WHAT FROM_SECOND SETUP...    (SETUP: "down", or a command run in the first host's folder)
row() {
  local what=$1 from_second=$2 setup=$3
  "$top/scripts/test-http-server" stop "$work/first-state"
  "$top/scripts/test-http-server" stop "$work/second-state"
  rm -rf "$work/first" "$work/second" "$work/first-state" "$work/second-state" "$work/inst"
  cp -r "$work/srv" "$work/first"
  cp -r "$work/srv" "$work/second"
  "$top/scripts/test-http-server" start "$work/second-state" "$work/second" "$second_port"
  if [ "$setup" != down ]; then
    (cd "$work/first/upd/patch" && eval "$setup")
    "$top/scripts/test-http-server" start "$work/first-state" "$work/first" "$first_port"
  fi
  mkdir -p "$work/inst/data"
  cp "$launcher" "$work/inst/Glintpost.exe"
  echo stale >"$work/inst/data/a.dat"
  "$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true
  local status
  status=$(run_launcher)
  [ "$status" = "All the files have been updated" ] || fail "$what: \"$status\""
  for f in $files; do
    cmp -s "$work/release/$f" "$work/inst/$f" || fail "$what: $f is not the release's"
  done
  "$wine" reg query 'HKCU\Software\Quillmarsh\Updater' /v Revision | tr -d '\r' |
    grep -q 'REG_DWORD.*0x5' || fail "$what: revision 5 not stored"
  local asked
  asked=$(sed -n 's|^GET /upd/patch/\([^ ]*\) .*|\1|p' "$work/second-state/requests.log" | sort -u |
    tr '\n' ' ')
  [ "$asked" = "$from_second" ] ||
    fail "$what: the second host was asked for \"$asked\", not \"$from_second\""
  grep -q "GET /upd/news/index.html" "$work/second-state/requests.log" &&
    fail "$what: the news page was asked of the second host"
  echo "first host $what: installed byte for byte, from the second host: $asked"
}

everything="data/a.dat.bz2 data/b.dat.bz2 files.lst.bz2 readme.txt.bz2 system/dm.exe.bz2 "
row "down" "$everything" down
row "answering the list with an error page" "$everything" \
  "printf '<html><body><h1>Under maintenance</h1></body></html>\n' >files.lst.bz2"
row "serving a damaged and a cut package" "data/a.dat.bz2 readme.txt.bz2 " \
  "printf 'BZh91AY&SY damaged' >readme.txt.bz2 && echo 'cut 1000' >data/a.dat.bz2.fault"
echo "mirrors end to end: all checks hold"
