# Shared by the bench/run-*-bench scripts, which source it.

# The median of the numbers on standard input, separated by spaces or line
# ends; of an even count, the mean of the two middle ones.
median() {
  tr -s '[:space:]' '\n' | sed '/^$/d' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
