# Timing helpers of the bench scripts, which source this file.

# seconds COMMAND...: runs COMMAND, its output dropped, and prints the seconds it took with two
# decimals, or with $seconds_decimals.
seconds() {
  local start
  start=$(date +%s%N)
  "$@" >/dev/null
  seconds_since "$start"
}

# seconds_since START: the seconds since START (date +%s%N), as seconds prints them.
seconds_since() {
  awk -v ns=$(($(date +%s%N) - $1)) -v decimals="${seconds_decimals:-2}" \
    'BEGIN { printf "%.*f\n", decimals, ns / 1e9 }'
}

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# ratio A B: A divided by B.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
