#!/usr/bin/env bash
# Builds the .deb from the build folder $1 into a fresh folder and checks
# what `dpkg-deb` reports of it.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build"
cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/brunsvoll_*.deb)
info=$(dpkg-deb --info "$deb")
echo "$info"
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
fail=0
for need in qt6-qpa-plugins fonts-wine libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
  if ! echo "$depends" | grep -q "\b$need\b"; then echo "missing dependency: $need"; fail=1; fi
done
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/brunsvoll ./usr/bin/brunsvoll-batch ./usr/bin/brunsvoll-board \
            ./usr/share/applications/brunsvoll.desktop \
            ./usr/share/icons/hicolor/scalable/apps/brunsvoll.svg; do
  if ! echo "$contents" | grep -q " $path\$"; then echo "missing file: $path"; fail=1; fi
done
exit $fail
