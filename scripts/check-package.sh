#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds the Debian package from it, then checks both: the three
# programs and the agent's hidden desktop entry under the prefix, and a package that depends on the runtime
# libraries the programs load. Usage: scripts/check-package.sh BUILD_FOLDER
set -euo pipefail

build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in quillet-dictate quillet-capture quillet-presence; do
  [ -x "$work/prefix/bin/$program" ] || fail "$program is not installed under bin/"
done
desktop="$work/prefix/share/applications/quillet-dictate.desktop"
[ -f "$desktop" ] || fail "the agent's desktop entry is not installed"
grep -qx "NoDisplay=true" "$desktop" || fail "the agent's desktop entry shows in menus"
grep -qx "Exec=quillet-dictate" "$desktop" || fail "the agent's desktop entry does not start quillet-dictate"

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
package="$(find "$work/package" -maxdepth 1 -name '*.deb' | head -n 1)"
[ -n "$package" ] || fail "cpack built no .deb"
info="$(dpkg-deb --info "$package")"
echo "$info"
depends="$(echo "$info" | sed -n 's/^ Depends: //p')"
for library in libqt6widgets6 libpulse0 libcurl libsqlite3-0 libsoxr0 libsndfile1 libpocketsphinx; do
  echo "$depends" | grep -q "$library" || fail "the package does not depend on $library: $depends"
done
contents="$(dpkg-deb --contents "$package")"
for path in ./usr/bin/quillet-dictate ./usr/bin/quillet-capture ./usr/bin/quillet-presence \
            ./usr/share/applications/quillet-dictate.desktop; do
  echo "$contents" | grep -q " $path\$" || fail "the package lacks $path"
done
echo "check-package: $(basename "$package") installs and packages as it should"
