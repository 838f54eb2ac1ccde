#!/usr/bin/env bash
# The hosts merge with administrator rights under Wine, where "runas" runs a program without
# asking: the launcher's --merge-hosts switch merges the entries it is handed, and a run that may
# not write the hosts file has the launcher merge them that way and goes on.
#   hosts_elevation_wine.sh WINE_RUN STUB LAUNCHER HTTP_STATE SERVED_ROOT
set -euo pipefail
wine_run=$1 stub=$2 launcher=$3 http_state=$4 root=$5
dir="$root/hosts_elevation"
hosts="$(dirname "$wine_run")/wine/prefix/drive_c/windows/system32/drivers/etc/hosts"
rm -rf "$dir"
mkdir -p "$dir/inst" "$dir/srv"
cp "$hosts" "$dir/hosts.saved"
trap 'cp "$dir/hosts.saved" "$hosts"' EXIT

fail() { echo "hosts_elevation: $*" >&2; cat "$dir/inst/runs.log" >&2 2>/dev/null || true; exit 1; }
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }

# The switch alone.
"$wine_run" "$launcher" --merge-hosts "$(hex '192.0.2.77|switch.example')" </dev/null ||
  fail "--merge-hosts failed"
tr -d '\r' <"$hosts" | grep -qx $'192.0.2.77\tswitch.example' || fail "the switch merged nothing"
! "$wine_run" "$launcher" --merge-hosts "not hex" </dev/null || fail "a bad word was taken"
# Entries that are no address and host name: the copy refuses them and writes nothing.
cp "$hosts" "$dir/hosts.before"
for entry in '192.0.2.79|two names' '192.0.2.1.5|bad.example' '192.0.2.79|x#y'; do
  ! "$wine_run" "$launcher" --merge-hosts "$(hex "$entry")" </dev/null ||
    fail "the switch took \"$entry\""
  cmp -s "$hosts" "$dir/hosts.before" || fail "the refused \"$entry\" changed the hosts file"
done

# A run that may not write the hosts file.
cp "$stub" "$dir/inst/launcher.exe"
printf '%s' "http://127.0.0.1:$(cat "$http_state/port")/hosts_elevation/srv" >"$dir/inst/patch-url.txt"
printf 'Z:%s' "$launcher" >"$dir/inst/elevate-with.txt"
printf '[settings]\r\nRev|1\r\nModHosts|1\r\n[/settings]\r\n[hosts]\r\n192.0.2.78|run.example\r\n[/hosts]\r\n' |
  bzip2 -c >"$dir/srv/files.lst.bz2"
(cd "$dir/inst" && "$wine_run" launcher.exe </dev/null >/dev/null 2>&1) || fail "the run did not end"
tr -d '\r' <"$dir/inst/runs.log" | grep -qx 'B status Hosts file chamged' || fail "no merge shown"
tr -d '\r' <"$hosts" | grep -qx $'192.0.2.78\trun.example' || fail "the run merged nothing"
echo "hosts_elevation: merged by the switch and by the elevated copy of a refused run; bad entries refused"
