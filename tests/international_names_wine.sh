#!/usr/bin/env bash
# Files named outside ASCII end to end: a release published by the publishing tool, served by
# nginx (which holds names in UTF-8, as every Linux server does), installed by the real launcher
# under Wine byte for byte and checked by "verify URL". Once in Windows-1252, the default, and
# once in code page 932 with Wine in a Japanese locale.
#   international_names_wine.sh WINE_RUN LAUNCHER PUBLISH DRIVER CODE_PAGE_PROBE PORT WORK_DIR
set -euo pipefail
wine=$1 launcher=$2 publish=$3 driver=$4 probe=$5 port=$6
work=$7/international-names
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/nginx/temp"

# fail and stop_launcher as the other launcher tests have them; this test's own cleanup, as its
# server is nginx.
. "$top/tests/launcher_runs.sh"
stop_nginx() {
  [ -f "$work/nginx/nginx.pid" ] || return 0
  local pid
  pid=$(cat "$work/nginx/nginx.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  rm -f "$work/nginx/nginx.pid"
}
cleanup() {
  stop_launcher
  stop_nginx
  rm -rf "$work"
}
trap cleanup EXIT

# nginx as the current user, on the launcher's update port, with everything in the test's folder.
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/temp;
  server {
    listen 127.0.0.1:$port;
    root $work/srv;
    add_header Cache-Control no-cache;
  }
}
CONF
nginx -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -p "$work/nginx" ||
  fail "nginx does not start on port $port"
for _ in $(seq 50); do [ -s "$work/nginx/nginx.pid" ] && break; sleep 0.1; done

# One row: the release's files (paths with "/"), published with --code-page CODE_PAGE and
# installed by a launcher started in the environment given.
#   row CODE_PAGE PATH... (the environment of Wine is the caller's)
row() {
  local code_page=$1
  shift
  rm -rf "$work/release" "$work/srv" "$work/inst"
  mkdir -p "$work/release" "$work/srv/upd/news" "$work/inst"
  local i=0 path
  for path in "$@"; do
    mkdir -p "$work/release/$(dirname "$path")"
    head -c $((1000 + 7919 * i)) /dev/urandom >"$work/release/$path"
    i=$((i + 1))
  done
  printf '<html><body>news</body></html>\n' >"$work/srv/upd/news/index.html"
  "$wine" "$publish" build "Z:$work/release" "Z:$work/srv/upd/patch" --rev 3 \
    --code-page "$code_page" --quiet || fail "publishing in code page $code_page"
  # The packages are stored under the files' names in UTF-8, as a Linux server holds them.
  for path in "$@"; do
    [ -f "$work/srv/upd/patch/$path.bz2" ] || fail "no package $path.bz2 in UTF-8"
  done

  cp "$launcher" "$work/inst/Glintpost.exe"
  "$wine" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true
  : >"$work/nginx/access.log"
  (cd "$work/inst" && exec "$wine" Glintpost.exe </dev/null >/dev/null 2>&1) &
  "$wine" "$driver" wait-run 60 | tr -d '\r' >"$work/run.txt" || true
  stop_launcher
  grep -q "run ended: All the files have been updated" "$work/run.txt" ||
    fail "code page $code_page: the run did not install the release: $(cat "$work/run.txt")"
  for path in "$@"; do
    cmp "$work/release/$path" "$work/inst/$path" || fail "$path is not the release's"
  done
  "$wine" "$publish" verify "http://127.0.0.1:$port/upd/patch/" --code-page "$code_page" ||
    fail "verify over HTTP in code page $code_page"
  # Every package was found at its first request: nothing was refused.
  if grep -v '" 200 ' "$work/nginx/access.log"; then fail "requests that nginx refused"; fi
  echo "code page $code_page: installed byte for byte and verified over HTTP: $*"
}

row 1252 "docs/Zoë credits.txt" "data/Städte/Köln map.dat" "a b.txt" "plain.txt"
grep -q 'GET /upd/patch/docs/Zo%C3%AB%20credits.txt.bz2 ' "$work/nginx/access.log" ||
  fail "the launcher did not ask for the UTF-8 name percent-encoded"

# Wine takes its Windows code page from LC_ALL, and the code page of the names on disk from the
# system's locale of that name: without ja_JP.UTF-8 installed, one is built in the test's folder.
if ! locale -a | grep -qix 'ja_JP.utf-\?8'; then
  mkdir -p "$work/locale"
  if localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" >/dev/null 2>&1; then
    export LOCPATH="$work/locale"
  fi
fi
export LC_ALL=ja_JP.UTF-8
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  echo "SKIPPED code page 932: no locale ja_JP.UTF-8 here, and localedef cannot build one"
else
  acp=$("$wine" "$probe" | tr -d '\r')
  [ "$acp" = 932 ] || fail "Wine started with LC_ALL=ja_JP.UTF-8 has code page $acp, not 932"
  # データ\地図.dat and 日本語 テキスト.txt: no second byte of theirs is "\" or "|".
  row 932 "データ/地図.dat" "日本語 テキスト.txt"
  grep -q 'GET /upd/patch/%E3%83%87%E3%83%BC%E3%82%BF/%E5%9C%B0%E5%9B%B3.dat.bz2 ' \
    "$work/nginx/access.log" || fail "the launcher did not ask for the UTF-8 name percent-encoded"
fi
echo "international names end to end: all checks hold"
