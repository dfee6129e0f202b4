#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks its control data and lintian's verdict,
# unpacks it into a temporary root and runs the install checks from there, and validates the
# desktop entry and the AppStream data.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
. "$(dirname "$0")/checks.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wordfern-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$scratch/out" -maxdepth 1 -name 'wordfern_*.deb')
[ -f "$deb" ] || fail "no package in $scratch/out"

# Every place that names the version agrees with the build.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[ "$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)" = "$version" ] ||
    fail "packaging/changelog does not start with $version"
grep -qxF "$version" "$source/dist/更新日志.txt" || fail "dist/更新日志.txt has no entry $version"
[ "$(grep -o -m1 '<release version="[^"]*"' "$source"/packaging/*.metainfo.xml.in)" = \
  "<release version=\"$version\"" ] || fail "the AppStream data's newest release is not $version"

# Run-time dependencies: the libraries' packages and what is only loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libespeak-ng1 libcurl4 fonts-wqy-microhei \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good espeak-ng-data qt6-translations-l10n; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian reports errors"; }
cat "$scratch/lintian.log"

dpkg-deb -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr" "$source"
desktop-file-validate "$scratch/root/usr/share/applications/wordfern.desktop" ||
    fail "desktop-file-validate"
# The AppStream data, with the desktop entry and icon it names.
appstreamcli validate-tree --no-net "$scratch/root" || fail "appstreamcli validate-tree"
check_runs "$scratch/root/usr" "$source" "$version" "$scratch"
echo "package test passed"
