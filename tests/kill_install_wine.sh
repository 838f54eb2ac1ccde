#!/usr/bin/env bash
# The real launcher under Wine killed part-way through installing a large file, once while it
# downloads the package and once while it extracts it, then, a release later, while it patches the
# file with a delta: the installed file stays the old one, and the next run installs the release
# and leaves no package, delta or temporary file behind.
#   kill_install_wine.sh WINE_RUN LAUNCHER PUBLISH DRIVER PORT WORK_DIR
set -euo pipefail
wine=$1 launcher=$2 publish=$3 driver=$4 port=$5
work=$6/kill-install
top=$(cd "$(dirname "$0")/.." && pwd)
state="$work/http-state"
. "$top/tests/launcher_runs.sh"
fresh_work release/data srv/upd/news inst/data

cp "$launcher" "$work/release/Glintpost.exe"
head -c 40000000 /dev/urandom >"$work/release/data/big.dat"
printf 'small\r\n' >"$work/release/data/small.txt"
"$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --self Glintpost.exe --quiet ||
  fail "publishing"
printf '<html><body>news</body></html>\n' >"$work/srv/upd/news/index.html"
"$top/scripts/test-http-server" start "$state" "$work/srv" "$port"
cp "$launcher" "$work/inst/Glintpost.exe"
echo old >"$work/inst/data/big.dat"
cp "$work/inst/data/big.dat" "$work/before.dat"

# Starts the launcher and kills it as soon as a file matching the pattern given (below the
# installation) appears: the package's part while it downloads, big.dat.gp~ while it is written.
kill_when() {
  "$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true
  (cd "$work/inst" && exec "$wine" Glintpost.exe </dev/null >/dev/null 2>&1) &
  for _ in $(seq 600); do
    compgen -G "$work/inst/$1" >/dev/null && break
    sleep 0.05
  done
  compgen -G "$work/inst/$1" >/dev/null || fail "$1 never appeared"
  # SIGKILL to the Wine process at once (taskkill takes longer than patching the file does).
  pkill -KILL -x Glintpost.exe || true
  stop_launcher
  cmp -s "$work/inst/data/big.dat" "$work/before.dat" || fail "a kill left big.dat changed"
  echo "killed while $1 was being written"
}
# An undisturbed run: the release byte for byte, nothing else left.
install_release() {
  "$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true
  (cd "$work/inst" && exec "$wine" Glintpost.exe </dev/null >/dev/null 2>&1) &
  "$wine" "$driver" wait-run 120 | tr -d '\r' >"$work/run.txt" ||
    fail "no run: $(cat "$work/run.txt")"
  stop_launcher
  grep -q "run ended: All the files have been updated" "$work/run.txt" ||
    fail "$(cat "$work/run.txt")"
  for f in data/big.dat data/small.txt Glintpost.exe; do
    cmp -s "$work/release/$f" "$work/inst/$f" || fail "$f is not the release's"
  done
  left=$(cd "$work/inst" && find . -type f | sort | tr '\n' ' ')
  [ "$left" = "./Glintpost.exe ./data/big.dat ./data/small.txt " ] || fail "left behind: $left"
  echo "the next run installed the release and left nothing behind"
}

kill_when "parts.gp/$(md5sum <"$work/release/data/big.dat" | cut -c1-32)-*.bz2"
kill_when data/big.dat.gp~
install_release

# The next release changes a part of big.dat: the tool makes a delta from the installed version,
# and the launcher writes the patched file beside it.
cp "$work/inst/data/big.dat" "$work/before.dat"
head -c 300000 /dev/urandom |
  dd of="$work/release/data/big.dat" bs=1M seek=20 conv=notrunc status=none
"$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --self Glintpost.exe --quiet ||
  fail "publishing the next release"
from=$(($(wc -l <"$state/requests.log") + 1))
kill_when data/big.dat.gp~
asked=$(tail -n +"$from" "$state/requests.log")
echo "$asked" | grep -q 'GET /upd/patch/deltas/.*\.gpd ' || fail "no delta fetched: $asked"
echo "$asked" | grep -q 'GET /upd/patch/data/big\.dat\.bz2 ' && fail "the package was fetched: $asked"
install_release
