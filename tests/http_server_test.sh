#!/usr/bin/env bash
# Self-test of the downloader tests' HTTP server: starts it on a temporary folder, checks each of
# its behaviours with curl, stops it, and fails listing every mismatch.
set -uo pipefail

ctl=$(cd "$(dirname "$0")/../scripts" && pwd)/test-http-server
tmp=$(mktemp -d)
root=$tmp/root
state=$tmp/state
trap '"$ctl" stop "$state"; rm -rf "$tmp"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$root/sub" "$state"
head -c 5000 /dev/urandom >"$root/data.bin"
head -c 3072 /dev/urandom >"$root/sub/three.bin"
echo "outside the served folder" >"$tmp/secret"
printf '<html><body><h1>404 Not Found</h1></body></html>\n' >"$tmp/404.html"
printf '<html><body><h1>500 Error</h1></body></html>\n' >"$tmp/500.html"

"$ctl" start "$state" "$root" || exit 1
base=$("$ctl" url "$state")
[[ $base =~ ^http://127\.0\.0\.1:[0-9]+/$ ]] || fail "url printed '$base'"
port=$(cat "$state/port")

# fetch PATH [curl options...]: sets rc, code (HTTP status), size (body bytes received) and ms (the
# transfer's duration as curl measured it); the body is in $tmp/body, the headers in $tmp/headers.
fetch() {
  local path=$1 out seconds
  shift
  out=$(curl -sS --path-as-is --max-time 10 -o "$tmp/body" -D "$tmp/headers" \
    -w '%{http_code} %{size_download} %{time_total}' "$@" "http://127.0.0.1:$port$path" \
    2>"$tmp/curl.err")
  rc=$?
  read -r code size seconds <<<"$out"
  ms=0
  if [[ $seconds =~ ^([0-9]+)\.([0-9]{3}) ]]; then
    ms=$((BASH_REMATCH[1] * 1000 + 10#${BASH_REMATCH[2]}))
  fi
}

# One case a line: PATH;CURL EXIT CODES;HTTP STATUS;BODY. Exit codes and status are alternatives
# (a|b); the body is one of
#   =FILE      byte-identical to FILE
#   !FILE      anything but FILE's bytes
#   #N         exactly N bytes
#   :MS=FILE   byte-identical to FILE and took at least MS milliseconds
#   -          not checked
while IFS=';' read -r path exits status body; do
  fetch "$path" -A Tarnwick
  what="GET $path"
  [[ $rc =~ ^($exits)$ ]] || fail "$what: curl exit code $rc, expected $exits ($(cat "$tmp/curl.err"))"
  [[ $code =~ ^($status)$ ]] || fail "$what: HTTP status $code, expected $status"
  case $body in
    =*) cmp -s "$tmp/body" "${body:1}" || fail "$what: body differs from ${body:1}" ;;
    !*) ! cmp -s "$tmp/body" "${body:1}" || fail "$what: served ${body:1}" ;;
    \#*) [[ $size -eq ${body:1} ]] || fail "$what: $size bytes, expected ${body:1}" ;;
    :*)
      min=${body:1}
      min=${min%%=*}
      [[ $ms -ge $min ]] || fail "$what: took $ms ms, expected at least $min"
      cmp -s "$tmp/body" "${body#*=}" || fail "$what: body differs from ${body#*=}"
      ;;
  esac
  rm -f "$tmp/body"
  echo "GET $path Tarnwick" >>"$tmp/expected.log"
done <<EOF
/data.bin;0;200;=$root/data.bin
/sub/three.bin;0;200;=$root/sub/three.bin
/sub/thr%65e.bin;0;200;=$root/sub/three.bin
/missing.bin;0;404;=$tmp/404.html
/sub;0;404;=$tmp/404.html
/_status/500/data.bin;0;500;=$tmp/500.html
/_status/500/missing.bin;0;500;=$tmp/500.html
/_status/404/data.bin;0;404;-
/_status/999/data.bin;0;400;-
/_cut/100/data.bin;18;200;#100
/_cut/0/data.bin;18;200;#0
/_reset/data.bin;52|56;000;-
/_slow/20/sub/three.bin;0;200;:60=$root/sub/three.bin
/_chunks/7/data.bin;0;200;=$root/data.bin
/_chunks/7/missing.bin;0;404;=$tmp/404.html
/_longer/100/data.bin;0;200;#5100
/_longer/0/data.bin;0;200;=$root/data.bin
/../secret;0;403|404;!$tmp/secret
/sub/../../secret;0;403|404;!$tmp/secret
/%2e%2e/secret;0;403|404;!$tmp/secret
/sub/..%2f..%2fsecret;0;403|404;!$tmp/secret
/%2F${tmp#/}/secret;0;403|404;!$tmp/secret
EOF

# Headers of a plain download, and the log line of a request without a user agent.
fetch /data.bin -H 'User-Agent:'
tr -d '\r' <"$tmp/headers" >"$tmp/headers.txt"
for header in 'Content-Type: application/octet-stream' 'Content-Length: 5000' 'Connection: close'; do
  grep -qix "$header" "$tmp/headers.txt" || fail "GET /data.bin: no '$header' in the headers"
done
echo "GET /data.bin -" >>"$tmp/expected.log"

# "reset N" to a client that reads late: the reset waits until it has read, so that the connection
# is not broken while the head and the N bytes wait unread (a client that looks at the socket's
# error first, as Wine's does, would take it for a request that could not be opened).
cp "$root/data.bin" "$root/resetting.bin"
echo "reset 2000" >"$root/resetting.bin.fault"
late=$(python3 - "$port" <<'PY'
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(b"GET /resetting.bin HTTP/1.1\r\nHost: x\r\nUser-Agent: Tarnwick\r\n\r\n")
time.sleep(0.5)
pending = s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
data, ending = b"", "closed"
try:
    while chunk := s.recv(65536):
        data += chunk
except ConnectionResetError:
    ending = "reset"
head, _, body = data.partition(b"\r\n\r\n")
print(pending, head.split(b"\r\n")[0].decode() if head else "-", len(body), ending)
PY
)
[[ $late =~ ^0\ HTTP/1\.[01]\ 200\ OK\ 2000\ reset$ ]] ||
  fail "reset 2000 read late: got '$late', expected no error before reading, the head, 2000 bytes, then a reset"
echo "GET /resetting.bin Tarnwick" >>"$tmp/expected.log"

while IFS= read -r line; do
  grep -qFx -- "$line" "$state/requests.log" || fail "requests.log lacks '$line'"
done <"$tmp/expected.log"
[[ $(wc -l <"$state/requests.log") -eq $(wc -l <"$tmp/expected.log") ]] ||
  fail "requests.log has $(wc -l <"$state/requests.log") lines, expected $(wc -l <"$tmp/expected.log")"

"$ctl" stop "$state" || fail "stop failed"
curl -sS --max-time 5 -o /dev/null "http://127.0.0.1:$port/data.bin" 2>/dev/null
rc=$?
[[ $rc -eq 7 ]] || fail "after stop, curl exit code $rc, expected 7 (connection refused)"
[[ ! -e $state/port && ! -e $state/pid ]] || fail "stop left $(ls "$state" | grep -E '^(port|pid)$')"
"$ctl" stop "$state" || fail "a second stop failed"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
