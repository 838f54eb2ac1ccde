#!/bin/sh
# What the launcher's build makes of GLINTPOST_UPDATE_HOST: the news page, the patch base URLs in
# the order they are tried and the port the tests serve on; a malformed value fails the configure
# saying what is wrong.
#   update_hosts_test.sh CMAKE MODULE
cmake=$1
module=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/print.cmake" <<EOF
cmake_minimum_required(VERSION 3.25)
include("$module")
message("\${GLINTPOST_NEWS_URL} | \${GLINTPOST_PATCH_URLS} | \${GLINTPOST_UPDATE_PORT}")
EOF
failures=0
# setting | news page | patch base URLs | port     (a refused setting: setting | refused | message)
while IFS='|' read -r setting news patch port; do
  setting=$(echo "$setting" | sed 's/ *$//')
  news=$(echo "$news" | sed 's/^ *//; s/ *$//')
  patch=$(echo "$patch" | sed 's/^ *//; s/ *$//')
  port=$(echo "$port" | sed 's/^ *//')
  out=$("$cmake" -DGLINTPOST_UPDATE_HOST="$setting" -P "$tmp/print.cmake" 2>&1)
  status=$?
  flat=$(printf '%s' "$out" | tr -s ' \n' '  ')
  if [ "$news" = refused ]; then
    if [ $status -eq 0 ] || ! printf '%s' "$flat" | grep -qF -- "$patch"; then
      echo "FAIL [$setting]: status $status, expected a refusal saying \"$patch\": $flat"
      failures=$((failures + 1))
    fi
  elif [ $status -ne 0 ] || [ "$out" != "$news | $patch | $port" ]; then
    echo "FAIL [$setting]: status $status, expected \"$news | $patch | $port\": $flat"
    failures=$((failures + 1))
  fi
done <<'CASES'
127.0.0.1:8780                | http://127.0.0.1:8780/upd/news/index.html | "http://127.0.0.1:8780/upd/patch/" | 8780
updates.example.net           | http://updates.example.net/upd/news/index.html | "http://updates.example.net/upd/patch/" | 80
http://updates.example.net    | http://updates.example.net/upd/news/index.html | "http://updates.example.net/upd/patch/" | 80
https://updates.example.net   | https://updates.example.net/upd/news/index.html | "https://updates.example.net/upd/patch/" | 443
HTTPS://Up-1.example:8443     | https://Up-1.example:8443/upd/news/index.html | "https://Up-1.example:8443/upd/patch/" | 8443
https://a.example;http://b.example:81;c | https://a.example/upd/news/index.html | "https://a.example/upd/patch/","http://b.example:81/upd/patch/","http://c/upd/patch/" | 443
b:65535;https://a.example     | http://b:65535/upd/news/index.html | "http://b:65535/upd/patch/","https://a.example/upd/patch/" | 65535
                              | refused | GLINTPOST_UPDATE_HOST is empty
a;                            | refused | "a;" has an empty entry
a;;b                          | refused | "a;;b" has an empty entry
ftp://a.example               | refused | "ftp://a.example" has the scheme ftp://, not http:// or https://
file:///etc                   | refused | has the scheme file://
a.example/upd/patch/          | refused | "a.example/upd/patch/" has a path
https://a.example/            | refused | "https://a.example/" has a path
a.example?x                   | refused | has a path
a .example                    | refused | "a .example" holds a blank
a.example; b.example          | refused | " b.example" holds a blank
https://                      | refused | "https://" names no host
:8080                         | refused | ":8080" names no host
user@a.example                | refused | "user@a.example" is no host name
[::1]:8080                    | refused | is no host name
a..example                    | refused | "a..example" is no host name
-a.example                    | refused | "-a.example" is no host name
a.example:0                   | refused | "0" is no port (1 to 65535)
a.example:65536               | refused | "65536" is no port
a.example:080                 | refused | "080" is no port
a.example:                    | refused | "" is no port
a.example:http                | refused | "http" is no port
a.example:80:81               | refused | "80:81" is no port
a.example;A.EXAMPLE           | refused | names http://A.EXAMPLE twice
CASES
[ $failures -eq 0 ] && echo "all cases held"
exit $((failures > 0))
