#!/usr/bin/env bash
# Brunsvoll's two commands, for a fresh Debian 12 machine:
#   ./dev.sh start [OPTION]...
#                    installs what is missing, builds, starts the virtual board
#                    and the workbench in the run folder run/; the options go
#                    to the workbench (./dev.sh start --defaults)
#   ./dev.sh test    installs what is missing, builds, runs every test, once
#                    as built (a Release build, as a user and the package
#                    build) and once under AddressSanitizer + UBSan, then
#                    every fuzz target for a short fixed number of runs; ends
#                    with the total over the three test runs and its time.
#                    The sanitizer and fuzzing builds run in the background
#                    at idle priority, on what the others leave unused
#   ./dev.sh fuzz [SECONDS] [TARGET...]
#                    runs the fuzz targets (all, or those named) for SECONDS
#                    each (default 600), as many at once as there are cores
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  help2man scdoc lintian man-db
  fonts-wine locales dpkg-dev
  clang-14 libclang-rt-14-dev lld
  xvfb openbox x11-utils wmctrl xdotool libx11-dev
  libjs-dygraphs python3-junitparser chromium
  libsqlite3-dev
  verilator iverilog
  ser2net
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

setup() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # A locale with a decimal comma, for the tests of the decimal separator.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: no de_DE locale; its tests will be skipped"
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

# Tests run three to a core, at most six more than the cores: most of them
# wait on ports, boards paced at the line rate, processes and windows, so
# that one to a core leaves the processor idle more than half the time.
test_jobs() {
  local cores
  cores=$(jobs)
  echo $((cores * 3 < cores + 6 ? cores * 3 : cores + 6))
}

# The project's own builds treat warnings as errors (a user's build does not)
# and link with lld.
build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DBRUNSVOLL_WERROR=ON -DBRUNSVOLL_LLD=ON "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

# The build as built: Release, as a user's and the package's build, so that
# a warning only -O3 shows cannot break them unnoticed. `start` and `test`
# share it.
build_main() { build build -DCMAKE_BUILD_TYPE=Release; }

# The build under AddressSanitizer and UndefinedBehaviorSanitizer, without the
# benchmarks. Its debug information is line tables only (-g1): the
# sanitizers' reports name every frame's file and line from them, and the
# full information would cost a tenth of the build's time.
build_asan() {
  build build-asan -DCMAKE_BUILD_TYPE=Debug -DBRUNSVOLL_SANITIZE=ON -DBRUNSVOLL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1
}

# The totals of `test`: every ctest run adds its passed and failed tests; a
# run that fails without its summary line still fails the command.
passed=0
failed=0
test_status=0
timings=()

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

timed() {  # timed LABEL COMMAND...: runs the command and notes its time
  local label=$1 start=$SECONDS
  shift
  "$@"
  timings+=("$label $(duration $((SECONDS - start)))")
}

run_tests() {  # run_tests BUILD_DIR
  local log summary status=0
  log=$(mktemp)
  ctest --test-dir "$1" -j "$(test_jobs)" --output-on-failure --no-tests=error 2>&1 | tee "$log" ||
    status=$?
  summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -1)
  rm -f "$log"
  if [ -n "$summary" ]; then
    local run_failed=${summary% *} run_total=${summary#* }
    passed=$((passed + run_total - run_failed))
    failed=$((failed + run_failed))
  elif [ "$status" -eq 0 ]; then
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    [ -n "$summary" ] || echo "ctest in $1 ended without its summary (status $status)" >&2
    test_status=1
  fi
}

# The fuzzing build: the Qt-free libraries and the libFuzzer targets of fuzz/,
# built by clang with AddressSanitizer and UndefinedBehaviorSanitizer, with
# line tables for the findings' stack traces.
build_fuzz() {
  build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DBRUNSVOLL_FUZZ=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
}

# Builds in the background, for `test`: each runs at idle priority
# (SCHED_IDLE, or nice 19 where that is refused), so that it takes only the
# processor time the foreground leaves unused (most of a test run's, whose
# tests mostly wait on ports, boards and windows) and gives way at once to a
# test that wakes up. Each is a process group of its own, ended with all it
# started if the command ends first. Its output is shown once it is waited
# for; its time is the time the command waited for it, and in brackets its
# whole time.
background_logs=
background_pids=()
end_background() {
  for p in "${background_pids[@]}"; do kill -- "-$p" 2>/dev/null || true; done
  rm -rf "$background_logs"
}

background() {  # background NAME FUNCTION [ARGS...]: starts the function
  local name=$1
  shift
  set -m
  (
    set +m
    chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
    start=$SECONDS
    trap 'echo $((SECONDS - start)) >"$background_logs/$name.seconds"' EXIT
    "$@" >"$background_logs/$name.log" 2>&1
  ) &
  background_pids+=("$!")
  echo "$!" >"$background_logs/$name.pid"
  set +m
}

waited() {  # waited NAME: waits for the background function, shows its output
  local name=$1 start=$SECONDS status=0 pid
  pid=$(cat "$background_logs/$name.pid")
  wait "$pid" || status=$?
  local others=()
  for p in "${background_pids[@]}"; do [ "$p" = "$pid" ] || others+=("$p"); done
  background_pids=("${others[@]}")
  cat "$background_logs/$name.log"
  [ "$status" -eq 0 ] || exit "$status"
  timings+=("$name $(duration $((SECONDS - start))) ($(duration "$(cat "$background_logs/$name.seconds")") in the background)")
}

# Runs one fuzz target for a given time. Its working corpus in
# build-fuzz/long/NAME/corpus grows from run to run; findings are kept in
# build-fuzz/long/NAME/findings.
fuzz_one() {  # fuzz_one NAME MAX_LEN SECONDS
  local name=$1 max_len=$2 seconds=$3 dir=build-fuzz/long/$1
  mkdir -p "$dir/corpus" "$dir/findings" "$dir/tmp"
  TMPDIR="$PWD/$dir/tmp" build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$dir/findings/" \
    "$dir/corpus" "fuzz/corpus/$name" >"$dir/log" 2>&1 || true
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
  echo "$name: ${runs:-?} runs, coverage ${cov:-?} edges, $(find "$dir/findings" -type f | wc -l) findings (log: $dir/log)"
}

case "${1:-}" in
  start)
    setup
    build_main
    # The virtual board and the workbench share the run folder, so that the
    # default port name COM7 (the board's link there) connects.
    mkdir -p run
    cd run
    ../build/tools/board/brunsvoll-board >board.port 2>board.log &
    board=$!
    trap 'kill "$board" 2>/dev/null; wait "$board" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do grep -q '^link ' board.port 2>/dev/null && break; sleep 0.1; done
    if grep -q '^link ' board.port; then
      echo "Virtual board on $(sed -n 's/^port //p' board.port), linked as COM7 in $(pwd)."
      echo "After \"Open\" moves the working folder, connect to $(sed -n 's/^port //p' board.port) instead."
    else
      echo "The virtual board did not start (see run/board.log); starting the workbench alone."
    fi
    ../build/src/app/brunsvoll "${@:2}"
    ;;
  test)
    started=$SECONDS
    background_logs=$(mktemp -d)
    trap end_background EXIT
    timed setup setup
    # A failing test run does not stop the later ones; a failing build does.
    # The sanitizer build runs beside the first build and its tests, the
    # fuzzing build beside the sanitizer build's tests.
    background build-asan build_asan
    timed build build_main
    timed tests run_tests build
    waited build-asan
    background build-fuzz build_fuzz
    timed tests-asan run_tests build-asan
    waited build-fuzz
    timed tests-fuzz run_tests build-fuzz
    echo "time: $(IFS=,; echo "${timings[*]}" | sed 's/,/, /g')"
    echo "$passed passed, $failed failed in $(duration $((SECONDS - started)))"
    exit "$test_status"
    ;;
  fuzz)
    setup
    build_fuzz
    seconds=${2:-600}
    shift $(($# < 2 ? $# : 2))
    wanted=" $* "
    for name in "$@"; do
      grep -q "^$name:" build-fuzz/fuzz/targets.txt || { echo "no fuzz target $name" >&2; exit 2; }
    done
    while IFS=: read -r name max_len; do
      [ -n "$name" ] || continue
      if [ "$wanted" != "  " ] && [[ "$wanted" != *" $name "* ]]; then continue; fi
      while [ "$(builtin jobs -rp | wc -l)" -ge "$(nproc 2>/dev/null || echo 2)" ]; do wait -n; done
      fuzz_one "$name" "$max_len" "$seconds" &
    done <build-fuzz/fuzz/targets.txt
    wait
    if [ -n "$(find build-fuzz/long -path '*/findings/*' -type f 2>/dev/null)" ]; then
      echo "Findings in build-fuzz/long/*/findings: move each into fuzz/corpus/NAME/ as a regression input and fix what it finds." >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: ./dev.sh start [OPTION]... | test | fuzz [SECONDS] [TARGET...]" >&2
    exit 2
    ;;
esac
