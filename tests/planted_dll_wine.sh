#!/usr/bin/env bash
# A DLL planted beside the launcher under the name of a system DLL it uses (WinINet, UxTheme) is
# never loaded: not by a normal start, whose windows and update run use both, nor by the elevated
# copy's hosts merge. Wine prefers its own DLLs unless told otherwise, so every run here prefers
# the planted ones, as Windows would; a program linked the old way shows that this loads them.
#   planted_dll_wine.sh WINE_RUN LAUNCHER OLD_WAY_PROGRAM PLANTED_DLL DRIVER WORK_DIR
set -euo pipefail
wine_run=$1 launcher=$2 old_way=$3 planted=$4 driver=$5
dir="$6/planted_dll"
hosts="$(dirname "$wine_run")/wine/prefix/drive_c/windows/system32/drivers/etc/hosts"
rm -rf "$dir"
mkdir -p "$dir/game"
cp "$hosts" "$dir/hosts.saved"
cleanup() {
  "$wine_run" taskkill /IM Glintpost.exe /F >/dev/null 2>&1 || true
  "$wine_run" reg delete 'HKCU\Software\Quillmarsh' /f >/dev/null 2>&1 || true
  cp "$dir/hosts.saved" "$hosts"
}
trap cleanup EXIT
fail() { echo "planted_dll: $*" >&2; exit 1; }

cp "$launcher" "$dir/game/Glintpost.exe"
cp "$old_way" "$dir/game/old_way.exe"
cp "$planted" "$dir/game/wininet.dll"
cp "$planted" "$dir/game/uxtheme.dll"
planted_run() {
  GLINTPOST_WINE_OVERRIDES='wininet,uxtheme=n,b' GLINTPOST_WINE_DEBUG='+loaddll' "$wine_run" "$@"
}
# The markers left by planted DLLs (named as the program asked for the DLL).
markers() { (cd "$dir/game" && ls -- *.loaded 2>/dev/null | tr 'A-Z' 'a-z' | sort) || true; }
# Whether a trace shows the system folder's copy of DLL loaded.
from_system() { tr -d '\r' <"$1" | grep -qi "Loaded L\"C:\\\\\\\\windows\\\\\\\\system32\\\\\\\\$2\""; }

# The control: a program that imports both DLLs loads the planted copies.
(cd "$dir/game" && planted_run old_way.exe </dev/null >/dev/null 2>"$dir/old_way.trace") ||
  fail "the program linked the old way did not run"
[ "$(markers | tr '\n' ' ')" = "uxtheme.dll.loaded wininet.dll.loaded " ] ||
  fail "the program linked the old way loaded no planted DLL: this test could not fail"
rm "$dir/game/"*.loaded

# A normal start: both windows (UxTheme), the news view and an update run (WinINet; no server
# answers), then the close button.
(cd "$dir/game" && planted_run Glintpost.exe </dev/null >/dev/null 2>"$dir/start.trace") &
launcher_pid=$!
ran=yes
"$wine_run" "$driver" wait-run 60 | tr -d '\r' || ran=no
"$wine_run" "$driver" click close || ran=no
[ $ran = yes ] || "$wine_run" taskkill /IM Glintpost.exe /F >/dev/null 2>&1 || true
wait "$launcher_pid" || ran=no
# A planted DLL without all of WinINet's functions may well break the launcher: first what loaded.
[ -z "$(markers)" ] || fail "a normal start loaded $(markers)"
[ $ran = yes ] || fail "the launcher's run did not end, or the launcher failed"
from_system "$dir/start.trace" wininet.dll || fail "the launcher loaded no WinINet: nothing was tested"
from_system "$dir/start.trace" uxtheme.dll || fail "the launcher loaded no UxTheme: nothing was tested"

# The elevated copy's hosts merge (Wine runs it without asking).
word=$(printf '192.0.2.79|planted.example' | od -An -v -tx1 | tr -d ' \n')
(cd "$dir/game" && planted_run Glintpost.exe --merge-hosts "$word" </dev/null >/dev/null \
  2>"$dir/merge.trace") || fail "--merge-hosts failed"
tr -d '\r' <"$hosts" | grep -qx $'192.0.2.79\tplanted.example' || fail "--merge-hosts merged nothing"
[ -z "$(markers)" ] || fail "--merge-hosts loaded $(markers)"
rm -rf "$dir/game"
echo "planted_dll: neither a normal start nor --merge-hosts loaded a planted DLL"
