#!/usr/bin/env bash
# `./dev.sh start OPTION...` run on a copy of the script in a folder of its
# own, against stand-ins for the tools it calls and for the two programs it
# starts: the options reach the workbench as they were given, its exit
# status is the command's, and the board is stopped when the workbench ends.
#
#   check_dev_start.sh SOURCE_DIR
set -uo pipefail
export LC_ALL=C
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$work/bin" "$tree/build/tools/board" "$tree/build/src/app"
cp "$source_dir/dev.sh" "$tree/dev.sh"

printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho de_DE.utf8\n' >"$work/bin/locale"
# The board prints its port and link as the real one does, then serves until
# it is stopped; the workbench notes its arguments, one a line.
cat >"$tree/build/tools/board/brunsvoll-board" <<'SHIM'
#!/bin/sh
echo $$ >"$DEV_TEST_WORK/board.pid"
echo "port /dev/pts/none"
echo "link $PWD/COM7"
exec sleep 60
SHIM
cat >"$tree/build/src/app/brunsvoll" <<'SHIM'
#!/bin/sh
for a in "$@"; do echo "$a"; done >"$DEV_TEST_WORK/args"
exit "${DEV_TEST_STATUS:-0}"
SHIM
chmod +x "$work/bin"/* "$tree/build/tools/board/brunsvoll-board" "$tree/build/src/app/brunsvoll"

fail=0
# name | arguments (one a line) | the workbench's status
cases=(
  "no option||0"
  "one option|--defaults|0"
  "Qt's options and a blank kept in one|--defaults\n-style\nFusion\na b|0"
  "the workbench's status is the command's|--bogus|2"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name args status <<<"$c"
  mapfile -t argv < <(printf '%b' "$args" | sed '/^$/d')
  rm -f "$work/args" "$work/board.pid"
  out=$(DEV_TEST_WORK=$work DEV_TEST_STATUS=$status PATH="$work/bin:$PATH" \
        timeout 30 "$tree/dev.sh" start "${argv[@]}" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ]; then echo "$name: exit status $got, expected $status"; fail=1; fi
  if [ "$(cat "$work/args" 2>/dev/null)" != "$(printf '%b' "$args")" ]; then
    printf '%s: the workbench got:\n%s\nexpected:\n%b\n' "$name" "$(cat "$work/args")" "$args"
    fail=1
  fi
  if [ -f "$work/board.pid" ] && kill -0 "$(cat "$work/board.pid")" 2>/dev/null; then
    echo "$name: the board still runs"; kill "$(cat "$work/board.pid")"; fail=1
  fi
  [ "$fail" -eq 0 ] || { printf 'its output:\n%s\n' "$out"; break; }
done
exit $fail
