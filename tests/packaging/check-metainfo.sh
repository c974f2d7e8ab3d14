#!/usr/bin/env bash
# The AppStream metadata validates (offline), names this version as its newest
# release, launches the desktop entry of its own id, and provides the document
# type that the MIME file and the desktop entry declare.
#
# Usage: check-metainfo.sh SOURCE VERSION
set -uo pipefail
source=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

id=io.github.quiverscope.Recorder
metainfo="$source/res/$id.metainfo.xml"
desktop="$source/res/$id.desktop"
mime="$source/res/quiverscope-recorder.xml"

appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate --no-net $metainfo"

expect_equal "the <id> of $metainfo" "$id" \
    "$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")"
expect_equal "the launchable of $metainfo" "$id.desktop" \
    "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
expect_equal "the newest <release> of $metainfo (add one for the new version)" "$version" \
    "$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | sed 's/.*="//; s/"$//')"
grep -q '<screenshots>' "$metainfo" &&
    fail "$metainfo has <screenshots>, which need web addresses the project does not have yet"

type=$(sed -n 's|.*<mime-type type="\([^"]*\)".*|\1|p' "$mime")
expect_equal "the mediatype of $metainfo" "$type" \
    "$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$metainfo")"
expect_equal "the MimeType of $desktop" "$type;" "$(sed -n 's/^MimeType=//p' "$desktop")"
# The document icon is named after the type.
icon="${type//\//-}"
[ -f "$source/res/icons/$icon.svg" ] || fail "no document icon res/icons/$icon.svg for $type"

finish
