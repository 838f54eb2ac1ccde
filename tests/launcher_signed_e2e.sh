#!/usr/bin/env bash
# The real launcher built with the tests' list key, under Wine: a release published and signed
# by the Windows publishing tool is installed; a release signed by another key changes nothing;
# the same release signed by Debian's minisign with the documented trusted comment is installed.
#   launcher_signed_e2e.sh WINE_RUN LAUNCHER PUBLISH DRIVER KEYS_DIR PORT WORK_DIR
set -euo pipefail
wine=$1 launcher=$2 publish=$3 driver=$4 keys=$5 port=$6
work=$7/launcher-signed-e2e
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/release/system" "$work/release/data" "$work/srv/upd/news" "$work/inst/data"
state="$work/http-state"

. "$top/tests/launcher_runs.sh"

revision() {
  "$wine" reg query 'HKCU\Software\Quillmarsh\Updater' /v Revision | tr -d '\r' |
    sed -n 's/.*REG_DWORD *0x//p'
}
publish() {
  "$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --self Glintpost.exe \
    --quiet "$@" || fail "publishing with $*"
}
check_installed() {
  for f in system/dm.exe data/a.dat; do
    cmp -s "$work/release/$f" "$work/inst/$f" || fail "$f is not the release's"
  done
  for left in files.lst files.lst.bz2 Update.bat Glintpost.exe.New; do
    [ ! -e "$work/inst/$left" ] || fail "$left is left"
  done
}

cp "$launcher" "$work/release/Glintpost.exe"
head -c 20000 /dev/urandom >"$work/release/system/dm.exe"
head -c 300000 /dev/urandom >"$work/release/data/a.dat"
publish --rev 5 --sign "Z:$keys/list.key"
printf '<html><body><h1>Quillmarsh news</h1></body></html>\n' >"$work/srv/upd/news/index.html"
"$top/scripts/test-http-server" start "$state" "$work/srv" "$port"

cp "$launcher" "$work/inst/Glintpost.exe"
echo stale >"$work/inst/data/a.dat"
"$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true

status=$(run_launcher)
[ "$status" = "All the files have been updated" ] || fail "signed release: \"$status\""
check_installed
[ "$(revision)" = 5 ] || fail "revision 5 not stored"
echo "signed by the publishing tool: installed"

# Revision 6, signed by a stranger (the tool signs over another key's list only when told the
# revision and forced): the run fails and nothing changes.
cp -r "$work/inst" "$work/before"
head -c 300000 /dev/urandom >"$work/release/data/a.dat"
publish --rev 6 --force --sign "Z:$keys/other.key"
status=$(run_launcher)
[ "$status" = "Update Failed" ] || fail "another key's release: \"$status\""
diff -r "$work/before" "$work/inst" >/dev/null || fail "another key's release changed the installation"
[ "$(revision)" = 5 ] || fail "another key's release changed the revision"
echo "signed by another key: refused, nothing changed"

# The same list signed by minisign itself, with the revision in its trusted comment.
minisign -S -s "$keys/list.key" -m "$work/srv/upd/patch/files.lst.bz2" \
  -t "timestamp:$(date +%s)"$'\t'"file:files.lst.bz2"$'\t'"rev:6" >/dev/null
status=$(run_launcher)
[ "$status" = "All the files have been updated" ] || fail "minisign's signature: \"$status\""
check_installed
[ "$(revision)" = 6 ] || fail "revision 6 not stored"
echo "signed by minisign: installed"
