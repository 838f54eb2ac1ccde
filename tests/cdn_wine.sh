#!/usr/bin/env bash
# From one box to a CDN, end to end: releases published by the tool and sent with "upload" to an
# S3-compatible origin (s3rver), served over HTTPS by nginx as a caching edge in front of it
# (honouring the Cache-Control that upload sets), installed by the real launcher under Wine in a
# prefix of the test's own that trusts the test's authority. A second release is uploaded while
# launchers run one after another through the edge: no run reports a mix of the two as updated,
# and the first run after the upload installs the new release whole. "verify" through the public
# URL finds nothing wrong.
#   cdn_wine.sh WINE_RUN WINESERVER LAUNCHER PUBLISH DRIVER TRUST_ROOT S3RVER EDGE_PORT
#               ORIGIN_PORT WORK_DIR
# PUBLISH is the tool built natively: it runs rclone.
set -euo pipefail
wine=$1 wineserver=$2 launcher=$3 publish=$4 driver=$5 trust_root=$6 s3rver=$7 port=$8
origin_port=$9
work=${10}/cdn-wine
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/origin" "$work/inst" "$work/news/upd/news"
cp "$launcher" "$work/inst/Glintpost.exe"
export GLINTPOST_WINE_PREFIX="$work/prefix"
[ -x "$publish" ] || { echo "FAILED: no native glintpost-publish at $publish" >&2; exit 1; }
[ -x "$s3rver" ] || { echo "FAILED: no s3rver at $s3rver (scripts/setup installs it)" >&2; exit 1; }

. "$top/tests/launcher_runs.sh"
. "$top/tests/test_authority.sh"
origin_pid=
stop_servers() {
  stop_nginx
  [ -z "$origin_pid" ] || { kill "$origin_pid" 2>/dev/null && wait "$origin_pid" 2>/dev/null; } || true
}
cleanup() {
  stop_own_prefix
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

# The origin, and rclone's remote for it, given wholly by the environment.
"$s3rver" -d "$work/origin" -a 127.0.0.1 -p "$origin_port" --configure-bucket game \
  >"$work/origin.log" 2>&1 &
origin_pid=$!
for _ in $(seq 100); do grep -q listening "$work/origin.log" && break; sleep 0.1; done
grep -q listening "$work/origin.log" || fail "s3rver does not start: $(cat "$work/origin.log")"
export RCLONE_CONFIG_ORIGIN_TYPE=s3 RCLONE_CONFIG_ORIGIN_PROVIDER=Other \
  RCLONE_CONFIG_ORIGIN_ENDPOINT="http://127.0.0.1:$origin_port" \
  RCLONE_CONFIG_ORIGIN_ACCESS_KEY_ID=S3RVER RCLONE_CONFIG_ORIGIN_SECRET_ACCESS_KEY=S3RVER \
  RCLONE_CONFIG_ORIGIN_FORCE_PATH_STYLE=true RCLONE_S3_NO_CHECK_BUCKET=true RCLONE_CONFIG="$work/none"
unset AWS_CA_BUNDLE

# The edge: TLS for localhost from the test's authority, a cache that keeps what the origin lets
# it keep.
make_authority "$work/ca"
HOST=localhost issue edge server "-1 hour" "+1 day"
run_nginx "proxy_temp_path $work/nginx/temp;
  proxy_cache_path $work/nginx/cache levels=1:2 keys_zone=edge:1m max_size=500m use_temp_path=off;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/ca/edge.pem;
    ssl_certificate_key $work/ca/edge.key;
    location /upd/ {
      proxy_pass http://127.0.0.1:$origin_port/game/upd/;
      proxy_cache edge;
      proxy_cache_revalidate on;
      proxy_cache_valid 200 10m;
    }
  }"

# The prefix, trusting the authority.
make_own_prefix
"$wine" "$trust_root" "Z:$work/ca/ca.der" || fail "the prefix does not take the authority"

printf '<html><body><h1>Quillmarsh news</h1></body></html>\n' >"$work/news/upd/news/index.html"
rclone copy "$work/news" origin:game -q || fail "uploading the news page"

# Release N: its files in release-N, published into served-N; "files-N" lists their digests.
make_release() {
  local n=$1
  shift
  mkdir -p "$work/release-$n"
  local path size
  while [ $# -gt 0 ]; do
    path=$1 size=$2
    shift 2
    mkdir -p "$work/release-$n/$(dirname "$path")"
    head -c "$size" /dev/urandom >"$work/release-$n/$path"
  done
  (cd "$work/release-$n" && find . -type f | sort | xargs md5sum) >"$work/files-$n"
  "$publish" build "$work/release-$n" "$work/served" --rev "$n" --quiet ||
    fail "publishing release $n"
}
# Whether the installation holds release N byte for byte.
holds() { (cd "$work/inst" && md5sum --quiet -c "$work/files-$1" >/dev/null 2>&1); }
# Whether the run ended well: it installed a release, or found nothing to do (no status).
updated() { [ "$status" = "All the files have been updated" ] || [ -z "$status" ]; }
remote=origin:game/upd/patch
url="https://localhost:$port/upd/patch/"

make_release 1 data/a.dat 3000000 data/b.dat 70000 readme.txt 2000 data/old.dat 5000
"$publish" upload "$work/served" "$remote" --quiet || fail "the first upload"
status=$(run_launcher)
[ "$status" = "All the files have been updated" ] || fail "the first run did not update: $status"
holds 1 || fail "the first run did not install release 1 byte for byte"

# Release 2, uploaded at 8 MB/s (rclone takes its options from the environment too), so that
# launchers run while it goes up.
cp -a "$work/release-1" "$work/release-2"
rm "$work/release-2/data/old.dat"
make_release 2 data/a.dat 24000000 readme.txt 3000 data/new.dat 16000000 data/c.dat 9000000
RCLONE_BWLIMIT=8M "$publish" upload "$work/served" "$remote" --quiet >"$work/upload.log" 2>&1 &
upload=$!
runs=0
while kill -0 "$upload" 2>/dev/null; do
  status=$(run_launcher)
  runs=$((runs + 1))
  echo "run $runs during the upload: $status"
  if updated; then
    holds 1 || holds 2 || fail "run $runs reported a mix of releases 1 and 2 as updated"
  fi
done
wait "$upload" || fail "the second upload: $(cat "$work/upload.log")"
[ "$runs" -ge 1 ] || fail "no launcher ran while the upload did"
status=$(run_launcher)
updated && holds 2 || fail "the run after the upload did not install release 2: $status"
"$wine" reg query 'HKCU\Software\Quillmarsh\Updater' /v Revision | tr -d '\r' |
  grep -q 'REG_DWORD.*0x2' || fail "the stored revision is not 2"

CURL_CA_BUNDLE="$work/ca/ca.pem" "$publish" verify "$url" >"$work/verify.txt" 2>&1 ||
  fail "verify through the edge: $(cat "$work/verify.txt")"
! grep -q warning "$work/verify.txt" || fail "verify warns: $(cat "$work/verify.txt")"
echo "CDN end to end: $runs runs during the upload, every check holds"
