# Sourced by the Wine tests that start the real launcher: $wine (the Wine runner), $driver (the
# launcher driver), $work (the test's folder, with the installation in inst), $top and $state (the
# test server's state folder) are set before.

# The test's folder made afresh, with the folders named below it.
#   fresh_work FOLDER...
fresh_work() {
  rm -rf "$work"
  local folder
  for folder in "$@"; do mkdir -p "$work/$folder"; done
}
fail() {
  echo "FAILED: $*" >&2
  find "$work/inst" -type f >&2 || true
  exit 1
}
stop_launcher() {
  "$wine" taskkill /IM Glintpost.exe /F >/dev/null 2>&1 || true
  "$wine" "$driver" wait-closed 20 >/dev/null 2>&1 || true
}
# One start of the launcher in the installation; prints its final status line.
run_launcher() {
  (cd "$work/inst" && exec "$wine" Glintpost.exe </dev/null >/dev/null 2>&1) &
  "$wine" "$driver" wait-run 60 | tr -d '\r' >"$work/run.txt" || fail "no run: $(cat "$work/run.txt")"
  stop_launcher
  sed -n 's/^run ended: //p' "$work/run.txt"
}
# nginx as the current user with everything in $work/nginx, its http block holding HTTP.
#   run_nginx HTTP
run_nginx() {
  mkdir -p "$work/nginx/temp"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/temp;
  $1
}
CONF
  nginx -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -p "$work/nginx" ||
    fail "nginx does not start"
  for _ in $(seq 50); do [ -s "$work/nginx/nginx.pid" ] && break; sleep 0.1; done
}
# nginx serving $work/srv on 127.0.0.1:PORT; with NAME, over TLS with the certificate NAME.pem and
# its key NAME.key. Every file is sent with Cache-Control: no-cache, as an update host should send
# them.
#   start_nginx PORT [NAME]
start_nginx() {
  local tls=""
  [ -z "${2:-}" ] || tls="ssl;
    ssl_certificate $2.pem;
    ssl_certificate_key $2.key"
  run_nginx "server {
    listen 127.0.0.1:$1 $tls;
    root $work/srv;
    add_header Cache-Control no-cache;
  }"
}
# A Wine prefix of the test's own ($work/prefix, which GLINTPOST_WINE_PREFIX names), with a server
# kept up between the programs and windows that close at once (as wine-run --start makes the
# build's own); $wineserver is set before.
make_own_prefix() {
  "$wine" wineboot -i >/dev/null 2>&1 || fail "cannot make the test's prefix"
  WINEPREFIX="$work/prefix" "$wineserver" -w
  WINEPREFIX="$work/prefix" "$wineserver" -p >/dev/null 2>&1 </dev/null
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}
# Ends the launcher and the server of that prefix, when it was made (else Wine would make it).
stop_own_prefix() {
  [ -d "$work/prefix" ] || return 0
  stop_launcher
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  WINEPREFIX="$work/prefix" "$wineserver" -w 2>/dev/null || true
}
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
  "$top/scripts/test-http-server" stop "$state"
}
trap cleanup EXIT
