#!/bin/sh
# The launcher's build refuses what it must not trust: no list key unless unsigned lists are asked
# for, a key that is no minisign public key, a revision floor that is no revision.
#   launcher_trust_test.sh CMAKE MODULE
cmake=$1
module=$2
key=$(sed -n 2p "$(dirname "$0")/keys/list.pub")
failures=0
# expected outcome | what the error must say | settings
while IFS='|' read -r expected says settings; do
  # shellcheck disable=SC2086
  out=$("$cmake" -DGLINTPOST_LIST_KEY= -DGLINTPOST_ALLOW_UNSIGNED=OFF -DGLINTPOST_MIN_REVISION=0 \
    $(echo "$settings" | sed "s|@KEY@|$key|") -P "$module" 2>&1)
  status=$?
  flat=$(printf '%s' "$out" | tr -s ' \n' '  ')
  if [ "$expected" = ok ] && [ $status -ne 0 ]; then
    echo "FAIL [$settings]: refused: $flat"
    failures=$((failures + 1))
  elif [ "$expected" = refused ] && { [ $status -eq 0 ] || ! printf '%s' "$flat" | grep -qF -- "$says"; }; then
    echo "FAIL [$settings]: status $status, expected a refusal saying \"$says\": $flat"
    failures=$((failures + 1))
  fi
done <<'CASES'
refused|-DGLINTPOST_ALLOW_UNSIGNED=ON builds a launcher that takes unsigned lists|
refused|GLINTPOST_LIST_KEY is empty|-DGLINTPOST_ALLOW_UNSIGNED=OFF
ok||-DGLINTPOST_ALLOW_UNSIGNED=ON
ok||-DGLINTPOST_LIST_KEY=@KEY@
ok||-DGLINTPOST_LIST_KEY=@KEY@ -DGLINTPOST_MIN_REVISION=2147483647
refused|is no minisign public key|-DGLINTPOST_LIST_KEY=RWnotakey
refused|is no minisign public key|-DGLINTPOST_LIST_KEY=abc -DGLINTPOST_ALLOW_UNSIGNED=ON
refused|"007" is no revision|-DGLINTPOST_LIST_KEY=@KEY@ -DGLINTPOST_MIN_REVISION=007
refused|"-1" is no revision|-DGLINTPOST_LIST_KEY=@KEY@ -DGLINTPOST_MIN_REVISION=-1
refused|"2147483648" is no revision|-DGLINTPOST_LIST_KEY=@KEY@ -DGLINTPOST_MIN_REVISION=2147483648
refused|"99999999999" is no revision|-DGLINTPOST_LIST_KEY=@KEY@ -DGLINTPOST_MIN_REVISION=99999999999
refused|"12a" is no revision|-DGLINTPOST_LIST_KEY=@KEY@ -DGLINTPOST_MIN_REVISION=12a
CASES
[ $failures -eq 0 ] && echo "all cases held"
exit $((failures > 0))
