#!/usr/bin/env bash
# Builds the Debian package from the source tree: a release build of everything
# the package holds (the two programs, the icons, the manual pages, the
# changelog) with Debian's build flags, hardening included, then cpack.
#
#     bash scripts/package.sh [BUILD]      # the .deb lands in BUILD (build/package)
#
# QUIVER_SKIP_DEPS=1 leaves out the package install step (a machine that has them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
if [ "${QUIVER_SKIP_DEPS-}" != 1 ]; then
    bash scripts/install-deps.sh
fi

# The flags Debian builds its packages with: every hardening feature
# (fortified functions, PIE, full RELRO with immediate binding, stack
# protection), CPPFLAGS with the compiler flags and LDFLAGS for the linker.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIVER_BUILD_TESTS=OFF -DQUIVER_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
# The default target builds everything that is installed, not only the programs.
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
