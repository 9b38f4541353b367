# Reading what our tools answer, and the measures the checks compare, for
# the desktop session's scripts (harness/desktop-session.bash sources it).
# Sourced, not run.
#
# A script takes what it needs from the program and the harness, never from a
# copy: a control's box from window-layout (the boxes that Form1's own layout
# code gives), the frames recorded so far from the recording's header, which
# record-sinks keeps up to date and recording-frames reads, and a column of
# beep-report --tsv, position-oracle or window-layout by the name in its #KIND
# header (session_columns). The desktop session finds the program's windows by
# its process, and reads its title from the main window.
#
#   session_columns KIND COLUMN...  the rows of KIND of a table on standard
#                                   input, as beep-report --tsv,
#                                   position-oracle and window-layout write
#                                   them ('#KIND' names the columns of the
#                                   KIND rows): the named columns, tab
#                                   separated
#   session_near A B TOLERANCE      true when A and B lie within TOLERANCE
#   session_median                  the median of the numbers on standard
#                                   input, one a line; "-" for none

session_columns() {
  local kind=$1
  shift
  # Reads to the end, so that a long table never ends its writer by SIGPIPE.
  awk -F'\t' -v OFS='\t' -v kind="$kind" -v wanted="$*" '
    BEGIN { n = split(wanted, names, " ") }
    $1 == "#" kind {
      for (i = 2; i <= NF; i++) column[$i] = i
      for (j = 1; j <= n; j++) if (!(names[j] in column)) { missing = names[j]; exit 2 }
      named = 1
      next
    }
    $1 == kind {
      if (!named) { unnamed = 1; exit 2 }
      line = $(column[names[1]])
      for (j = 2; j <= n; j++) line = line OFS $(column[names[j]])
      print line
    }
    END {
      if (missing != "") print "session: no column " missing " in the " kind " rows" > "/dev/stderr"
      if (unnamed) print "session: " kind " rows before their header" > "/dev/stderr"
    }'
}

session_near() {
  awk -v a="$1" -v b="$2" -v tol="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= tol) }'
}

session_median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
