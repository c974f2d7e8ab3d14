#!/usr/bin/env bash
# The Debian package, built by CPack from the build tree into OUT, and checked:
#
#   check-package.sh build    BUILD OUT                  cpack -G DEB (a fixture for the two below)
#   check-package.sh contents OUT VERSION MANUALS        its fields, file list, scripts, stripped programs
#   check-package.sh lintian  OUT                        lintian reports no error
#   check-package.sh lintian-info DEB                    lintian --pedantic -I reports nothing
#                                                        (the package of scripts/package.sh)
#
# Nothing is installed on the machine.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

the_deb() {
    local debs=("$1"/*.deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        echo "expected one .deb in $1 (run the package_build test first)" >&2
        exit 1
    fi
    echo "${debs[0]}"
}

case $1 in
build)
    build=$2 out=$3
    rm -rf "$out"
    mkdir -p "$out"
    (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1 || {
        cat "$out/cpack.log" >&2
        exit 1
    }
    the_deb "$out"
    ;;

contents)
    # Absolute: the Python check runs from another folder.
    out=$(cd "$2" && pwd) version=$3 manuals=$4
    deb=$(the_deb "$out") || exit 1
    field() { dpkg-deb -f "$deb" "$1"; }
    expect_equal "Package" quiverscope-recorder "$(field Package)"
    expect_equal "Version" "$version" "$(field Version)"
    depends=$(field Depends)
    for needed in fonts-liberation2 python3 libqt6core6 libqt6widgets6 libqt6printsupport6 libusb-1.0-0; do
        grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
    done
    [ "$(field Description | wc -l)" -ge 3 ] || fail "the Description has no extended part"

    # The files, under /usr; the folders are left out.
    actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)
    compare_files "the package" "$(expected_files usr/ "$manuals")" "$actual"

    # The maintainer scripts, each step only where its tool is.
    control="$out/control"
    rm -rf "$control" && dpkg-deb -e "$deb" "$control"
    for script in postinst postrm; do
        [ -x "$control/$script" ] || fail "the package has no executable $script"
        sh -n "$control/$script" || fail "$script is not valid sh"
    done
    for tool in udevadm update-mime-database update-desktop-database; do
        grep -q "command -v $tool" "$control/postinst" ||
            fail "postinst does not check for $tool before running it"
    done
    grep -q "udevadm trigger" "$control/postinst" ||
        fail "postinst does not trigger udev for a logger already plugged in"

    # Stripped programs.
    unpacked="$out/unpacked"
    rm -rf "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
    for program in quiverscope-recorder quiverscope-cli; do
        if readelf -S "$unpacked/usr/bin/$program" | grep -qE '\.(symtab|debug_info)'; then
            fail "usr/bin/$program is not stripped"
        fi
    done

    # The Python package, where Debian's python3 looks without a virtual
    # environment, imports and gives this version.
    if [ -x /usr/bin/python3 ]; then
        /usr/bin/python3 -c 'import sys; sys.exit("/usr/lib/python3/dist-packages" not in sys.path)' ||
            fail "/usr/lib/python3/dist-packages is not on python3's path"
        python_dir="$unpacked/usr/lib/python3/dist-packages"
        imported=$(cd / && PYTHONPATH="$python_dir" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c \
            'import quiverfile, quiverfile.fleet; print(quiverfile.__file__, quiverfile.__version__)')
        expect_equal "import quiverfile from the package" \
            "$python_dir/quiverfile/__init__.py $version" "$imported"
        # quiverfleet finds the package beside it, not the one of the machine.
        usage=$(PYTHONDONTWRITEBYTECODE=1 "$unpacked/usr/bin/quiverfleet" --help 2>&1 | head -1)
        [[ $usage == "usage: quiverfleet "* ]] || fail "usr/bin/quiverfleet --help says: $usage"
    fi

    # The release notes name this version.
    changelog_version=$(gzip -dc "$unpacked/usr/share/doc/quiverscope-recorder/changelog.gz" |
        dpkg-parsechangelog -l - -S Version)
    expect_equal "the newest entry of packaging/debian/changelog" "$version" "$changelog_version"
    head -1 "$unpacked/usr/share/doc/quiverscope-recorder/copyright" |
        grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "usr/share/doc/quiverscope-recorder/copyright is not in the machine-readable format"
    finish
    ;;

lintian)
    out=$2
    deb=$(the_deb "$out") || exit 1
    # Errors fail; warnings and the rest are shown.
    lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges'
    status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || echo "lintian reported errors on $deb" >&2
    exit "$status"
    ;;

lintian-info)
    # Every tag down to info and pedantic fails, but those the package's own
    # overrides (packaging/debian/lintian-overrides) explain.
    deb=$2
    lintian --pedantic -I --fail-on error,warning,info,pedantic --tag-display-limit 0 "$deb" 2>&1 |
        grep -v '^running with root privileges'
    status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || echo "lintian reported tags on $deb" >&2
    exit "$status"
    ;;

*)
    echo "usage: $0 build|contents|lintian|lintian-info ..." >&2
    exit 1
    ;;
esac
