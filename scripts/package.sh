#!/usr/bin/env bash
# Builds the Debian package of Ostrelle in build-deb/, installed under /usr and compiled with
# Debian's build flags (hardening included), and prints where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads CXXFLAGS and LDFLAGS from the environment, but not CPPFLAGS. The package ships no
# tests, so none are built.
configure build-deb -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
    -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DBUILD_TESTING=OFF
build build-deb
rm -f build-deb/ostrelle_*.deb
(cd build-deb && cpack >/dev/null)
ls build-deb/ostrelle_*.deb
