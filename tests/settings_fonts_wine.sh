#!/usr/bin/env bash
# The settings window at other fonts than Wine's default, in a Wine prefix of the test's own: a
# font half as wide again (the prefix has no "MS Sans Serif" and substitutes DejaVu Sans Mono for
# it, as Windows' FontSubstitutes do), where every caption must still fit and nothing overlap;
# then the layout's own font (Wine's MS Sans Serif, from the fonts-wine package, in the prefix's
# Fonts folder), where every control must be where the layout puts it.
#   settings_fonts_wine.sh WINE_RUN WINESERVER UI_TESTS LAYOUT_FONT WORK_DIR
set -euo pipefail
wine=$1 wineserver=$2 ui_tests=$3 layout_font=$4
work=$5/settings-fonts
rm -rf "$work"
mkdir -p "$work"
export GLINTPOST_WINE_PREFIX="$work/prefix"
cleanup() {
  if [ -d "$work/prefix" ]; then
    WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
    WINEPREFIX="$work/prefix" "$wineserver" -w 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
[ -f "$layout_font" ] || fail "no $layout_font (scripts/setup unpacks it from fonts-wine)"

"$wine" wineboot -i >/dev/null 2>&1 || fail "cannot make the test's prefix"
WINEPREFIX="$work/prefix" "$wineserver" -w
WINEPREFIX="$work/prefix" "$wineserver" -p >/dev/null 2>&1 </dev/null
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# Runs the tests named by the filter; each of them must have run and passed.
#   run_tests FILTER COUNT
run_tests() {
  local output
  output=$("$wine" "$ui_tests" --gtest_filter="$1" 2>&1 | tr -d '\r') || {
    echo "$output"
    fail "$1"
  }
  echo "$output"
  grep -qx "\[  PASSED  \] $2 tests\?\." <<<"$output" || fail "$1: not $2 tests run"
}

substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
"$wine" reg add "$substitutes" /v 'MS Sans Serif' /d 'DejaVu Sans Mono' /f >/dev/null 2>&1
GLINTPOST_SETTINGS_FONT='DejaVu Sans Mono' run_tests \
  'SettingsTest.EveryCaptionFitsAndNoLabelOrCheckBoxOverlapsAnotherControl' 1

"$wine" reg delete "$substitutes" /v 'MS Sans Serif' /f >/dev/null 2>&1
cp "$layout_font" "$work/prefix/drive_c/windows/Fonts/"
run_tests 'SettingsTest.EveryCaptionFitsAndNoLabelOrCheckBoxOverlapsAnotherControl:SettingsTest.AtTheLayoutsFontEveryControlIsWhereTheLayoutPutsIt' 2
