#!/usr/bin/env bash
# The real launcher built with an https:// update host, under Wine, against nginx with TLS on
# loopback and certificates from a certificate authority the test makes. In a Wine prefix of the
# test's own: while the prefix does not trust the authority the run fails as for a server that
# cannot be reached and changes nothing; once it does, a certificate that has expired or is for
# another name fails the same way, and a good one installs the release byte for byte. Only that
# prefix is told to trust the authority; the machine's own trust store is never changed.
#   https_wine.sh WINE_RUN WINESERVER LAUNCHER PUBLISH DRIVER TRUST_ROOT PORT WORK_DIR
set -euo pipefail
wine=$1 wineserver=$2 launcher=$3 publish=$4 driver=$5 trust_root=$6 port=$7
work=$8/https-wine
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/release/data" "$work/srv/upd/news"
export GLINTPOST_WINE_PREFIX="$work/prefix"

. "$top/tests/launcher_runs.sh"
. "$top/tests/test_authority.sh"
cleanup() {
  stop_own_prefix
  stop_nginx
  rm -rf "$work"  # the keys with it
}
trap cleanup EXIT
system_roots=$(ls -l /etc/ssl/certs && md5sum /etc/ssl/certs/ca-certificates.crt)

# The authority, and the certificates it issues.
make_authority "$work/ca"
HOST=localhost issue good server "-1 hour" "+1 day"
HOST=localhost issue expired server "-3 days" "-1 day"
HOST=otherhost.example issue other server "-1 hour" "+1 day"

# nginx with TLS on the launcher's update port, serving the certificate NAME.
serve_with() {
  stop_nginx
  start_nginx "$port" "$ca/$1"
}

make_own_prefix

cp "$launcher" "$work/release/Glintpost.exe"
head -c 300000 /dev/urandom >"$work/release/data/a.dat"
printf 'Welcome to Quillmarsh\r\n' >"$work/release/readme.txt"
"$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --rev 5 --self Glintpost.exe \
  --quiet || fail "publishing the release"
printf '<html><body><h1>Quillmarsh news</h1></body></html>\n' >"$work/srv/upd/news/index.html"
mkdir -p "$work/inst/data"
cp "$launcher" "$work/inst/Glintpost.exe"
echo stale >"$work/inst/data/a.dat"
before=$(cd "$work/inst" && find . -type f | sort | xargs md5sum)

# A row that must fail: the run says "Update Failed", the installation and the registry stay as
# they were.
refused() {
  serve_with "$2"
  local status
  status=$(run_launcher)
  [ "$status" = "Update Failed" ] || fail "$1: \"$status\""
  [ "$(cd "$work/inst" && find . -type f | sort | xargs md5sum)" = "$before" ] ||
    fail "$1: the installation changed"
  if "$wine" reg query 'HKCU\Software\Quillmarsh\Updater' /v Revision >/dev/null 2>&1; then
    fail "$1: a revision was stored"
  fi
  echo "$1: Update Failed, nothing changed"
}

refused "a prefix that does not trust the authority" good
"$wine" "$trust_root" "Z:$ca/ca.der" || fail "the prefix cannot be made to trust the authority"
refused "a certificate that has expired" expired
refused "a certificate for another name" other
serve_with good
status=$(run_launcher)
[ "$status" = "All the files have been updated" ] || fail "a trusted certificate: \"$status\""
for f in data/a.dat readme.txt; do
  cmp -s "$work/release/$f" "$work/inst/$f" || fail "$f is not the release's"
done
grep -q '"GET /upd/patch/data/a.dat.bz2 HTTP/1.1" 200 ' "$work/nginx/access.log" ||
  fail "the package did not come from nginx over TLS"
echo "a trusted certificate: installed byte for byte over HTTPS"
[ "$(ls -l /etc/ssl/certs && md5sum /etc/ssl/certs/ca-certificates.crt)" = "$system_roots" ] ||
  fail "the machine's trust store changed"
echo "HTTPS end to end: all checks hold"
