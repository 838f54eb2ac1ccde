# Sourced by the Wine tests that start the real launcher: $wine (the Wine runner), $driver (the
# launcher driver), $work (the test's folder, with the installation in inst), $top and $state (the
# test server's state folder) are set before.

fail() {
  echo "FAILED: $*" >&2
  find "$work/inst" -type f >&2 || true
  exit 1
}
stop_launcher() {
  "$wine" taskkill /IM Glintpost.exe /F >/dev/null 2>&1 || true
  "$wine" "$driver" wait-closed 20 >/dev/null 2>&1 || true
}
cleanup() {
  stop_launcher
  "$top/scripts/test-http-server" stop "$state"
}
trap cleanup EXIT
