#!/usr/bin/env bash
# Brunsvoll's two commands, for a fresh Debian 12 machine:
#   ./dev.sh start   installs what is missing, builds, starts the virtual board
#                    and the workbench in the run folder run/
#   ./dev.sh test    installs what is missing, builds, runs every test, once
#                    as built and once under AddressSanitizer + UBSan
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  help2man scdoc lintian man-db
  fonts-wine locales dpkg-dev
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
    ;;
  *)
    echo "usage: ./dev.sh start | test" >&2
    exit 2
    ;;
esac
