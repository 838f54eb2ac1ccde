#!/usr/bin/env bash
# A download cut part-way and resumed, under Wine: the real launcher installs a release whose big
# package the test server cuts after 90 % of its bytes (the run fails and keeps what came in its
# parts folder), then runs again against nginx, which serves ranges: the second run asks only for
# the rest (nginx's log shows a 206 and the bytes sent), and the installation ends byte for byte
# with nothing else left. A run from zero on a fresh installation gives the figure to compare.
#   resume_wine.sh WINE_RUN LAUNCHER PUBLISH DRIVER PORT WORK_DIR
# RESUME_MIB sets the size of the big file (default 16; bench/resume_compare gives 256).
set -euo pipefail
wine=$1 launcher=$2 publish=$3 driver=$4 port=$5
work=$6/resume-wine
mib=${RESUME_MIB:-16}
top=$(cd "$(dirname "$0")/.." && pwd)
state="$work/http-state"
. "$top/tests/launcher_runs.sh"
fresh_work release/data srv/upd/news inst
cleanup() {
  stop_launcher
  "$top/scripts/test-http-server" stop "$state"
  stop_nginx
  rm -rf "$work"
}
trap cleanup EXIT

cp "$launcher" "$work/release/Glintpost.exe"
head -c $((mib << 20)) /dev/urandom >"$work/release/data/big.dat"
seq 1 20000 | sed 's/^/line /' >"$work/release/data/text.txt"
"$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --rev 1 \
  --self Glintpost.exe --quiet || fail "publishing the release"
printf '<html><body>news</body></html>\n' >"$work/srv/upd/news/index.html"
package="$work/srv/upd/patch/data/big.dat.bz2"
size=$(stat -c %s "$package")
cut=$((size * 9 / 10))
part="$work/inst/parts.gp/$(md5sum <"$work/release/data/big.dat" | cut -c1-32)-$size.bz2"

# The files of the installation, one a line.
left() { (cd "$work/inst" && find . -type f | sort | tr '\n' ' '); }
# The status and the bytes nginx sent for each request of the big package, from the log's line FROM.
package_lines() {
  tail -n +"$1" "$work/nginx/access.log" | awk '$7 == "/upd/patch/data/big.dat.bz2" {print $9, $10}'
}
# One run on the installation as it stands, with the launcher's revision forgotten; prints its
# final status line. As run_launcher, with time for a big file to be unpacked.
run() {
  "$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true
  (cd "$work/inst" && exec "$wine" Glintpost.exe </dev/null >/dev/null 2>&1) &
  "$wine" "$driver" wait-run $((60 + mib)) | tr -d '\r' >"$work/run.txt" ||
    fail "no run: $(cat "$work/run.txt")"
  stop_launcher
  sed -n 's/^run ended: //p' "$work/run.txt"
}

# The first run, against a server that cuts the package: the run fails and keeps the part.
cp "$work/release/Glintpost.exe" "$work/inst/"
printf 'cut %s\n' "$cut" >"$package.fault"
"$top/scripts/test-http-server" start "$state" "$work/srv" "$port"
status=$(run)
[ "$status" = "Update Failed" ] || fail "the cut run: \"$status\""
[ -f "$part" ] || fail "the cut run kept no part $part"
[ "$(stat -c %s "$part")" = "$cut" ] || fail "the part holds $(stat -c %s "$part") bytes, not $cut"
cmp -s -n "$cut" "$part" "$package" || fail "the part is not the package's start"
"$top/scripts/test-http-server" stop "$state"
rm "$package.fault"

# The second run, against nginx on the same port: only the rest is asked for and sent.
start_nginx "$port"
status=$(run)
[ "$status" = "All the files have been updated" ] || fail "the resumed run: \"$status\"; nginx" \
  "sent for the package (status, bytes): $(package_lines 1 | tr '\n' ' ')the part holds" \
  "$(stat -c %s "$part" 2>/dev/null || echo no) bytes"
for f in Glintpost.exe data/big.dat data/text.txt; do
  cmp -s "$work/release/$f" "$work/inst/$f" || fail "$f is not the release's"
done
[ "$(left)" = "./Glintpost.exe ./data/big.dat ./data/text.txt " ] || fail "left behind: $(left)"
resumed=$(package_lines 1)
[ "$resumed" = "206 $((size - cut))" ] ||
  fail "the resumed run's requests of the package (status, bytes): $resumed"
echo "resumed: a ${mib} MiB file's package of $size bytes, cut at $cut: the second run was sent" \
  "$((size - cut)) bytes (206)"

# A run from zero on a fresh installation, for the figure beside it.
from=$(($(wc -l <"$work/nginx/access.log") + 1))
rm -rf "$work/inst"
mkdir -p "$work/inst"
cp "$work/release/Glintpost.exe" "$work/inst/"
status=$(run)
[ "$status" = "All the files have been updated" ] || fail "the run from zero: \"$status\""
cmp -s "$work/release/data/big.dat" "$work/inst/data/big.dat" || fail "from zero: big.dat differs"
whole=$(package_lines "$from")
[ "$whole" = "200 $size" ] || fail "the run from zero's requests of the package: $whole"
echo "from zero: the package's $size bytes were sent (200)"
echo "resume end to end: all checks hold"
