#!/usr/bin/env bash
# Brunsvoll's two commands, for a fresh Debian 12 machine:
#   ./dev.sh start   installs what is missing, builds, starts the virtual board
#                    and the workbench in the run folder run/
#   ./dev.sh test    installs what is missing, builds, runs every test, once
#                    as built and once under AddressSanitizer + UBSan, then
#                    every fuzz target for a short fixed number of runs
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
  clang-14 libclang-rt-14-dev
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

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

# The fuzzing build: the Qt-free libraries and the libFuzzer targets of fuzz/,
# built by clang with AddressSanitizer and UndefinedBehaviorSanitizer.
build_fuzz() {
  build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DBRUNSVOLL_FUZZ=ON
}

# Runs one fuzz target for a given time. Its working corpus in
# build-fuzz/long/NAME/corpus grows from run to run; findings are kept in
# build-fuzz/long/NAME/findings.
fuzz_one() {  # fuzz_one NAME MAX_LEN SECONDS
  local name=$1 max_len=$2 seconds=$3 dir=build-fuzz/long/$1
  mkdir -p "$dir/corpus" "$dir/findings"
  build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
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
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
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
    ../build/src/app/brunsvoll
    ;;
  test)
    setup
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build -j "$(jobs)" --output-on-failure --no-tests=error
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DBRUNSVOLL_SANITIZE=ON -DBRUNSVOLL_BENCH=OFF
    ctest --test-dir build-asan -j "$(jobs)" --output-on-failure --no-tests=error
    build_fuzz
    ctest --test-dir build-fuzz -j "$(jobs)" --output-on-failure --no-tests=error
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
    echo "usage: ./dev.sh start | test | fuzz [SECONDS] [TARGET...]" >&2
    exit 2
    ;;
esac
