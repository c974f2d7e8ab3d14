#!/usr/bin/env bash
# Installs the build into temporary places, as a user would, and runs the
# installed programs from there:
#   cmake --install BUILD --prefix P     everything under P, the udev rule too,
#                                        with the command that links the rule;
#   DESTDIR=D cmake --install BUILD      everything under D + the configured prefix;
# in both, the installed recorder finds its help relative to itself and the
# installed CLI works. Last, a program alone in a folder finds a help.html
# beside it.
#
# Usage: check-install.sh BUILD SOURCE VERSION MANUALS(yes|no)
set -uo pipefail
build=$1 source=$2 version=$3 manuals=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
document="$source/tests/data/example75.Quiver"
configured_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")

# The files under ROOT, relative to it.
files_under() {
    (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
}

# The help the installed recorder in PREFIX finds; it must be its own.
check_programs() {
    local what=$1 prefix=$2
    local recorder="$prefix/bin/quiverscope-recorder" cli="$prefix/bin/quiverscope-cli"
    # No display: --version and --help-path answer without one.
    expect_equal "$what: quiverscope-recorder --version" "quiverscope-recorder $version" \
        "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$recorder" --version 2>/dev/null)"
    expect_equal "$what: quiverscope-cli --version" "quiverscope-cli $version" \
        "$("$cli" --version 2>/dev/null)"
    expect_equal "$what: the help the installed recorder finds" \
        "$prefix/share/quiverscope-recorder/help.html" \
        "$(env -u DISPLAY "$recorder" --help-path 2>&1)"
    local installed expected
    installed=$("$cli" summary "$document" 2>"$tmp/err") || fail "$what: quiverscope-cli summary failed: $(cat "$tmp/err")"
    expected=$("$build/cli/quiverscope-cli" summary "$document" 2>/dev/null)
    expect_equal "$what: the installed quiverscope-cli's summary" "$expected" "$installed"
    # A logger it may not open: the message names the rule installed with it.
    "$cli" download "$tmp/denied.Quiver" --simulate --sim-fault denied 2>"$tmp/err" >/dev/null
    expect_equal "$what: the udev rule the installed quiverscope-cli names" \
        "The udev rule: $prefix/lib/udev/rules.d/70-quiverscope-logger.rules" \
        "$(grep '^The udev rule: ' "$tmp/err")"
}

# 1. A prefix of the user's, given at install time.
prefix="$tmp/prefix with space"
if ! cmake --install "$build" --prefix "$prefix" >"$tmp/prefix.log" 2>&1; then
    fail "cmake --install --prefix failed:"; cat "$tmp/prefix.log" >&2
fi
compare_files "the install under --prefix" "$(expected_files "" "$manuals")" "$(files_under "$prefix")"
rule="$prefix/lib/udev/rules.d/70-quiverscope-logger.rules"
grep -qF "sudo ln -sf '$rule' /etc/udev/rules.d/" "$tmp/prefix.log" ||
    fail "the install under a prefix udev does not read prints no command linking the rule; its output:
$(cat "$tmp/prefix.log")"
check_programs "--prefix" "$prefix"

# 2. A staged install under DESTDIR with the configured prefix.
stage="$tmp/stage"
if ! DESTDIR="$stage" cmake --install "$build" >"$tmp/destdir.log" 2>&1; then
    fail "DESTDIR=... cmake --install failed:"; cat "$tmp/destdir.log" >&2
fi
compare_files "the install under DESTDIR" \
    "$(expected_files "${configured_prefix#/}/" "$manuals")" "$(files_under "$stage")"
case "$configured_prefix" in
/usr | /usr/local)
    if grep -q "udev does not read" "$tmp/destdir.log"; then
        fail "the install under $configured_prefix, which udev reads, asks to link the rule"
    fi
    ;;
esac
check_programs "DESTDIR" "$stage$configured_prefix"

# 3. A program alone in a folder with help.html beside it finds that one, unless
# the folder configured at build time holds one (it comes first).
alone="$tmp/alone"
mkdir -p "$alone"
cp "$prefix/bin/quiverscope-recorder" "$source/res/help.html" "$alone/"
expected="$alone/help.html"
configured_help="$configured_prefix/share/quiverscope-recorder/help.html"
[ -r "$configured_help" ] && expected=$configured_help
expect_equal "the help beside a program alone in its folder" "$expected" \
    "$(env -u DISPLAY "$alone/quiverscope-recorder" --help-path 2>&1)"
rm "$alone/help.html"
[ -r "$configured_help" ] ||
    if out=$(env -u DISPLAY "$alone/quiverscope-recorder" --help-path 2>&1); then
        fail "--help-path without any help.html succeeded: $out"
    fi

finish
