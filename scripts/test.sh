#!/usr/bin/env bash
# Builds and runs every test: formatting check, the normal build, the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== format check"
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVER_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
echo "== tests"
ctest --test-dir build/test -j "$jobs" --output-on-failure --no-tests=error

echo "== package (scripts/package.sh, as README says) and lintian down to info"
QUIVER_SKIP_DEPS=1 bash scripts/package.sh build/package
deb=$(ls build/package/*.deb)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/package/CMakeCache.txt)
bash tests/packaging/check-package.sh contents "$(dirname "$deb")" "$version" yes
bash tests/packaging/check-package.sh lintian-info "$deb"

echo "== build with sanitizers"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIVER_SANITIZE=ON \
    -DQUIVER_BUILD_BENCH=OFF -DQUIVER_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
echo "== tests with sanitizers"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan -j "$jobs" --output-on-failure --no-tests=error

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzz"
    bash scripts/fuzz.sh
fi
