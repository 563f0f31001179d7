# The SYNOPSIS of a page that help2man writes, made so that a line of the
# rendered page wraps only between the pieces of a usage line: the blanks
# inside a bracketed group ("[--tolerance N]") and between an option and its
# value ("--report DIR") become unbreakable (\ ). Everything else of the page
# passes unchanged.
#
#   awk -f unbroken_synopsis.awk PAGE.1 >PAGE.1.new

# The visible character at or after position i of s: roff's font changes
# (\fX) and its italic corrections (\, \/) are skipped.
function visible_at(s, i,    c) {
  while (i <= length(s)) {
    c = substr(s, i, 1)
    if (c != "\\") return c
    c = substr(s, i + 1, 1)
    i += (c == "f") ? 3 : 2
  }
  return ""
}

/^\.SH / {
  # The synopsis is set flush left and unhyphenated; the sections after it
  # as before.
  if (synopsis) print ".ad b\n.hy"
  synopsis = ($2 == "SYNOPSIS")
  print
  if (synopsis) print ".ad l\n.nh"
  next
}

synopsis && !/^\./ {
  out = ""; depth = 0; word = ""
  for (i = 1; i <= length($0); i++) {
    c = substr($0, i, 1)
    if (c == "\\") {
      n = (substr($0, i + 1, 1) == "f") ? 3 : 2
      escape = substr($0, i, n)
      if (escape == "\\-") word = word "-"
      out = out escape
      i += n - 1
      continue
    }
    if (c == "[") depth++
    if (c == "]") depth--
    if (c == " ") {
      next_char = visible_at($0, i + 1)
      option_value = word ~ /^-/ && next_char ~ /[A-Z]/
      out = out ((depth > 0 || option_value) ? "\\ " : " ")
      word = ""
      continue
    }
    word = word c
    out = out c
  }
  print out
  next
}

{ print }
