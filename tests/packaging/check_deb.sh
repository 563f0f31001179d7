#!/usr/bin/env bash
# Checks of the Debian package.
#
#   check_deb.sh build BUILD_DIR DEB_DIR   builds the .deb from BUILD_DIR into
#                                          DEB_DIR (emptied first) and unpacks
#                                          it into DEB_DIR/root
#   check_deb.sh depends DEB_DIR           its dependencies and its files
#   check_deb.sh lintian DEB_DIR           lintian reports no error and no warning
#   check_deb.sh manpages DEB_DIR          each manual page of a program with
#                                          --help carries that help's text
#   check_deb.sh manlayout DEB_DIR         each manual page, rendered, has its
#                                          sections and an entry for each item
#                                          of its program's --help
#   check_deb.sh mantour DEB_DIR           brunsvoll(1) names every button and
#                                          menu item of the windows
#   check_deb.sh manreading DEB_DIR        each manual page, rendered at 80
#                                          columns, keeps every option of its
#                                          SYNOPSIS with its value on one line,
#                                          and has EXAMPLES whose command lines
#                                          use only options their programs have
set -euo pipefail
export LC_ALL=C

the_deb() {
  local debs=("$1"/brunsvoll_*.deb)
  [ -f "${debs[0]}" ] || { echo "no .deb in $1 (did the build step run?)"; exit 1; }
  echo "${debs[0]}"
}

build() {
  local build=$1 out=$2
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
  rm -rf "$out/_CPack_Packages"
  dpkg-deb -x "$(the_deb "$out")" "$out/root"
}

depends() {
  local deb info depends contents fail=0
  deb=$(the_deb "$1")
  info=$(dpkg-deb --info "$deb")
  echo "$info"
  depends=$(echo "$info" | sed -n 's/^ Depends: //p')
  for need in qt6-qpa-plugins fonts-wine libjs-dygraphs libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 libsqlite3-0; do
    if ! echo "$depends" | grep -q "\b$need\b"; then echo "missing dependency: $need"; fail=1; fi
  done
  contents=$(dpkg-deb --contents "$deb")
  for path in ./usr/bin/brunsvoll ./usr/bin/brunsvoll-batch ./usr/bin/brunsvoll-board \
              ./usr/bin/brunsvoll-sweep ./usr/share/man/man1/brunsvoll-sweep.1.gz \
              ./usr/share/applications/brunsvoll.desktop \
              ./usr/share/icons/hicolor/scalable/apps/brunsvoll.svg \
              ./usr/share/man/man1/brunsvoll.1.gz ./usr/share/man/man1/brunsvoll-batch.1.gz \
              ./usr/share/man/man1/brunsvoll-board.1.gz \
              ./usr/share/doc/brunsvoll/copyright ./usr/share/doc/brunsvoll/changelog.Debian.gz \
              ./usr/share/doc/brunsvoll/README.md ./usr/share/doc/brunsvoll/docs/batch.md \
              ./usr/share/doc/brunsvoll/docs/campaign.md ./usr/share/doc/brunsvoll/docs/board-protocol.md; do
    if ! echo "$contents" | grep -q " $path\$"; then echo "missing file: $path"; fail=1; fi
  done
  return $fail
}

run_lintian() {
  local deb report
  deb=$(the_deb "$1")
  # Every tag is shown, down to the informational ones, and so is every
  # override with the reason the package gives for it. (Lintian's own
  # --fail-on would count a shown override as the tag it overrides, so the
  # verdict is read from the report: an error or warning line fails.)
  report=$(lintian --no-cfg --profile debian --display-level '>=pedantic' --display-experimental \
                   --show-overrides --fail-on none "$deb" 2>&1) || {
    echo "$report"
    echo "lintian did not run to its end"
    exit 1
  }
  echo "$report"
  if echo "$report" | grep -q '^[EW]: '; then echo "lintian reports errors or warnings"; exit 1; fi
}

collapse() { tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'; }

# The manual page, rendered as plain text on lines long enough that no
# paragraph is broken or hyphenated, must hold every paragraph of the
# program's --help with its words in order: the usage lines in the
# synopsis, the option and command lists as lists.
manpages() {
  local root=$1/root fail=0 program page help para line text
  for program in brunsvoll-batch brunsvoll-board brunsvoll-sweep; do
    page=$(MANWIDTH=4000 man -l "$root/usr/share/man/man1/$program.1.gz" | collapse)
    help=$("$root/usr/bin/$program" --help)
    while IFS= read -r -d '' para; do
      if [[ $para == Usage:* ]]; then
        while IFS= read -r line; do
          text=$(echo "$line" | sed -E 's/^ *(Usage|or): *//' | collapse)
          if [[ $page != *"$text"* ]]; then echo "$program.1 lacks the usage: $text"; fail=1; fi
        done <<<"$para"
        continue
      fi
      text=$(echo "$para" | sed '1{/^Options:$/d}' | collapse)
      if [[ $page != *"$text"* ]]; then
        printf '%s.1 lacks the paragraph of --help:\n%s\n\n' "$program" "$para"
        fail=1
      fi
    done < <(printf '%s\n' "$help" | awk 'BEGIN { RS = ""; ORS = "\0" } { print }')
  done
  page=$(MANWIDTH=4000 man -l "$root/usr/share/man/man1/brunsvoll.1.gz" | collapse)
  if [[ $page != *"brunsvoll - serial-port workbench"* ]]; then
    echo "brunsvoll.1 lacks its name line"
    fail=1
  fi
  return $fail
}

# The lines of one section (heading NAME) of a rendered page. Headings are
# the unindented lines in capitals.
section() {  # section TEXT NAME
  awk -v want="$2" '/^[A-Z][A-Z ]*[A-Z]$/ { current = $0; next } current == want' <<<"$1"
}

# Every installed manual page, rendered as a reader sees it (MANWIDTH=100),
# without a warning of groff and without a path of the source tree; with the
# sections NAME, SYNOPSIS, DESCRIPTION,
# SEE ALSO, and OPTIONS when its program's --help lists options. The usage
# lines of --help stand in the SYNOPSIS, and every entry of a --help list (an
# option, a command, an exit status) is an entry of its own on the page: a
# line of its own that starts with it, options under OPTIONS.
manlayout() {
  local root=$1/root fail=0 page program page_text warnings help heading usage entry options
  local pages=("$root"/usr/share/man/man1/*.1.gz)
  [ -f "${pages[0]}" ] || { echo "no manual pages in the package"; return 1; }
  for page in "${pages[@]}"; do
    program=$(basename "$page" .1.gz)
    page_text=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
    warnings=$(MANWIDTH=100 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then printf '%s.1: groff warns:\n%s\n' "$program" "$warnings"; fail=1; fi
    help=$("$root/usr/bin/$program" --help) || { echo "$program --help failed"; fail=1; continue; }
    options=$(printf '%s\n' "$help" | grep -E '^  -' || true)
    for heading in NAME SYNOPSIS DESCRIPTION "SEE ALSO" ${options:+OPTIONS}; do
      if ! grep -qx "$heading" <<<"$page_text"; then
        echo "$program.1 has no section $heading"
        fail=1
      fi
    done
    # A reader has the installed files, not the source tree.
    if grep -qE '(^|[ ("])(docs|packaging|src|tools|tests)/' <<<"$page_text"; then
      echo "$program.1 points at a path of the source tree:"
      grep -E '(^|[ ("])(docs|packaging|src|tools|tests)/' <<<"$page_text"
      fail=1
    fi
    if [[ $(section "$page_text" NAME | collapse) != "$program - "* ]]; then
      echo "$program.1: its NAME is not \"$program - SUMMARY\""
      fail=1
    fi
    # The usage paragraph, line by line (continued lines included).
    while IFS= read -r usage; do
      usage=$(echo "$usage" | sed -E 's/^ *(Usage|or): *//' | collapse)
      if [[ $(section "$page_text" SYNOPSIS | collapse) != *"$usage"* ]]; then
        echo "$program.1: the usage \"$usage\" is not in its SYNOPSIS"
        fail=1
      fi
    done < <(printf '%s\n' "$help" | awk '/^Usage:/ { on = 1 } on && /^$/ { exit } on')
    # The entries of the lists: lines of --help indented by two, outside the
    # usage paragraph; the entry is what stands before two blanks or the
    # line's end, and starts a line of the page (indented as man indents).
    while IFS= read -r entry; do
      local where=$page_text what="an entry of its own"
      if [[ $entry == -* ]]; then
        where=$(section "$page_text" OPTIONS)
        what+=" under OPTIONS"
      fi
      if ! awk -v tag="       $entry" 'index($0, tag) == 1 && substr($0, length(tag) + 1, 1) ~ /^( |)$/ {
                 found = 1 } END { exit !found }' <<<"$where"; then
        echo "$program.1: \"$entry\" of --help is not $what"
        fail=1
      fi
    done < <(printf '%s\n' "$help" | awk '/^Usage:/ { skip = 1 } skip && /^$/ { skip = 0 }
                                           !skip && /^  [^ ]/ { sub(/^  /, ""); sub(/  .*/, ""); print }')
  done
  return $fail
}

# brunsvoll(1) keeps step with the program: it names the caption of every
# button, menu and menu item of the windows in quotes, as brunsvoll-batch's
# `controls` lists them.
mantour() {
  local root=$1/root fail=0 page captions caption
  page=$(MANWIDTH=4000 man -l "$root/usr/share/man/man1/brunsvoll.1.gz" | collapse)
  captions=$(printf 'controls\n' | QT_QPA_PLATFORM=offscreen "$root/usr/bin/brunsvoll-batch" 2>&1 |
             sed -n -E 's/^control: [^ ]+ (button|menuitem|menu) (.+)$/\2/p' | sort -u)
  [ -n "$captions" ] || { echo "brunsvoll-batch listed no controls"; return 1; }
  while IFS= read -r caption; do
    if [[ $page != *"\"$caption\""* ]]; then
      echo "brunsvoll.1 does not name \"$caption\""
      fail=1
    fi
  done <<<"$captions"
  return $fail
}

# As a reader sees a page on an 80-column terminal. In the SYNOPSIS, each
# piece of the usage lines of --help (a bracketed group, an option with its
# value) stands whole on one line: a wrap never parts them. Every page has
# EXAMPLES; an option on one of its command lines (a line of an example
# block, indented beyond the text, that starts with one of the four
# programs or continues one with a backslash) is one that program's --help
# lists.
manreading() {
  local root=$1/root fail=0 page program page_text help synopsis piece line command word
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    program=$(basename "$page" .1.gz)
    page_text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    help=$("$root/usr/bin/$program" --help)
    synopsis=$(section "$page_text" SYNOPSIS | tr -s ' ')
    while IFS= read -r piece; do
      [ -n "$piece" ] || continue
      if ! grep -qF -- "$piece" <<<"$synopsis"; then
        printf '%s.1: "%s" is broken across lines of its SYNOPSIS:\n%s\n' "$program" "$piece" \
          "$(section "$page_text" SYNOPSIS)"
        fail=1
      fi
    done < <(printf '%s\n' "$help" | awk '/^Usage:/ { on = 1 } on && /^$/ { exit } on' |
             grep -oE '\[[^]]*\]|--?[a-z][a-z-]* [A-Z][A-Z.]*')
    if ! grep -qx EXAMPLES <<<"$page_text"; then
      echo "$program.1 has no section EXAMPLES"
      fail=1
      continue
    fi
    command=
    while IFS= read -r line; do
      # The text of the section stands 7 columns in, its example blocks 11.
      [[ $line =~ ^\ {9} ]] || { command=; continue; }
      word=$(awk '{ print $1 }' <<<"$line")
      case $word in
        brunsvoll | brunsvoll-batch | brunsvoll-board | brunsvoll-sweep) command=$word ;;
        *) [ -n "$command" ] || continue ;;
      esac
      help=$("$root/usr/bin/$command" --help)
      for word in $(grep -oE '(^| )--[a-z][a-z-]*' <<<"$line"); do
        if ! grep -qE -- "(^| )$word( |=|$)" <<<"$help"; then
          echo "$program.1: an example gives $command the option $word, which it does not have:"
          echo "$line"
          fail=1
        fi
      done
      [[ $line == *\\ ]] || command=
    done < <(section "$page_text" EXAMPLES)
  done
  return $fail
}

case "${1:-}" in
  build) build "$2" "$3" ;;
  depends) depends "$2" ;;
  lintian) run_lintian "$2" ;;
  manpages) manpages "$2" ;;
  manlayout) manlayout "$2" ;;
  mantour) mantour "$2" ;;
  manreading) manreading "$2" ;;
  *)
    echo "usage: check_deb.sh build BUILD_DIR DEB_DIR | depends|lintian|manpages|manlayout|mantour DEB_DIR" >&2
    exit 2
    ;;
esac
