#!/usr/bin/env bash
# `./dev.sh test` run against stand-ins for the tools it calls (cmake, ctest,
# dpkg-query, locale), so that its own logic is what runs: the builds it asks
# for and the total over its three test runs.
#
#   check_dev_test.sh SOURCE_DIR
set -uo pipefail
export LC_ALL=C
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# cmake notes each call; ctest answers for each build folder as $work/ctest.BUILD says:
# "STATUS|OUTPUT". The build of the folder named in $work/broken fails, once
# the build of the folder in $work/slow (if one is named) is under way; that
# one notes its process in $work/slow.pid and takes a minute.
cat >"$work/bin/cmake" <<'SHIM'
#!/bin/sh
echo "cmake $*" >>"$DEV_TEST_WORK/calls"
[ "$1" = --build ] || exit 0
if [ "$2" = "$(cat "$DEV_TEST_WORK/broken" 2>/dev/null)" ]; then
  if [ -n "$(cat "$DEV_TEST_WORK/slow" 2>/dev/null)" ]; then
    for _ in $(seq 300); do [ -e "$DEV_TEST_WORK/slow.pid" ] && break; sleep 0.1; done
  fi
  echo "the build in $2 failed"
  exit 3
fi
if [ "$2" = "$(cat "$DEV_TEST_WORK/slow" 2>/dev/null)" ]; then
  echo $$ >"$DEV_TEST_WORK/slow.pid"
  sleep 60
fi
SHIM
cat >"$work/bin/ctest" <<'SHIM'
#!/bin/sh
while [ $# -gt 0 ]; do [ "$1" = --test-dir ] && dir=$2; shift; done
echo "ctest $dir" >>"$DEV_TEST_WORK/calls"
answer=$(cat "$DEV_TEST_WORK/ctest.$dir")
printf '%b\n' "${answer#*|}"
exit "${answer%%|*}"
SHIM
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho de_DE.utf8\n' >"$work/bin/locale"
chmod +x "$work/bin"/*

fail=0
# name | ctest of build | of build-asan | of build-fuzz | status | last line
cases=(
  "all pass|0|100% tests passed, 0 tests failed out of 7|0|100% tests passed, 0 tests failed out of 5|0|100% tests passed, 0 tests failed out of 3|0|15 passed, 0 failed in"
  "a failure in the first run does not stop the others|8|86% tests passed, 1 tests failed out of 7|0|100% tests passed, 0 tests failed out of 5|0|100% tests passed, 0 tests failed out of 3|1|14 passed, 1 failed in"
  "failures add up over the runs|8|71% tests passed, 2 tests failed out of 7|8|80% tests passed, 1 tests failed out of 5|0|100% tests passed, 0 tests failed out of 3|1|12 passed, 3 failed in"
  "a run that fails without a summary fails the command|0|100% tests passed, 0 tests failed out of 7|0|100% tests passed, 0 tests failed out of 5|8|No tests were found!!!|1|12 passed, 0 failed in"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name s1 o1 s2 o2 s3 o3 want_status want_last <<<"$c"
  rm -f "$work/calls"
  echo "$s1|$o1" >"$work/ctest.build"
  echo "$s2|$o2" >"$work/ctest.build-asan"
  echo "$s3|$o3" >"$work/ctest.build-fuzz"
  out=$(DEV_TEST_WORK=$work PATH="$work/bin:$PATH" "$source_dir/dev.sh" test 2>&1)
  status=$?
  last=$(printf '%s\n' "$out" | tail -1)
  if [ "$status" -ne "$want_status" ]; then
    echo "$name: exit status $status, expected $want_status"; fail=1
  fi
  if ! [[ $last =~ ^"$want_last "[0-9]+m[0-9][0-9]s$ ]]; then
    printf '%s: last line "%s", expected "%s TIME"\n' "$name" "$last" "$want_last"; fail=1
  fi
  if [ "$(grep -c '^ctest ' "$work/calls")" -ne 3 ]; then
    echo "$name: not all three test runs ran:"; cat "$work/calls"; fail=1
  fi
  [ "$fail" -eq 0 ] || { printf 'its output:\n%s\n' "$out"; break; }
done

# The build as built is a Release build, as a user's; every build of the
# project's own treats warnings as errors.
if ! grep -q -- '^cmake -S \. -B build -G Ninja .*-DCMAKE_BUILD_TYPE=Release' "$work/calls"; then
  echo "the build as built is no Release build:"; cat "$work/calls"; fail=1
fi
for dir in build build-asan build-fuzz; do
  if ! grep -q -- "^cmake -S \. -B $dir .*-DBRUNSVOLL_WERROR=ON" "$work/calls"; then
    echo "$dir is not built with warnings as errors"; fail=1
  fi
done
# A failing build stops the command, also one that ran in the background: the
# sanitizer build's failure is shown, and its tests and the fuzzing build's
# never run. When the first build fails, the sanitizer build beside it is
# ended with it.
for c in "build-asan|" "build|build-asan"; do
  IFS='|' read -r broken slow <<<"$c"
  rm -f "$work/calls" "$work/slow.pid"
  for dir in build build-asan build-fuzz; do echo "0|100% tests passed, 0 tests failed out of 7" >"$work/ctest.$dir"; done
  echo "$broken" >"$work/broken"
  echo "$slow" >"$work/slow"
  out=$(DEV_TEST_WORK=$work PATH="$work/bin:$PATH" "$source_dir/dev.sh" test 2>&1)
  status=$?
  if [ "$status" -ne 3 ]; then
    echo "a failing build in $broken: exit status $status, expected 3"; fail=1
  fi
  if ! grep -q "^the build in $broken failed$" <<<"$out"; then
    printf 'a failing build in %s: its output is not shown:\n%s\n' "$broken" "$out"; fail=1
  fi
  if grep -q "^ctest $broken\|^ctest build-fuzz\|-B build-fuzz" "$work/calls"; then
    echo "a failing build in $broken: what needs it still ran:"; cat "$work/calls"; fail=1
  fi
  if [ -n "$slow" ]; then
    pid=$(cat "$work/slow.pid")
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "the build in $slow went on after the command had failed"; fail=1
      kill "$pid"
    fi
  fi
done
rm -f "$work/broken" "$work/slow"

exit $fail
