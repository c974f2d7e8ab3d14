#!/usr/bin/env bash
# Checks the two rules of the folder tree (docs/ARCHITECTURE.md):
#
# 1. Every project include points down the floors:
#        base < document < logger, graph, reports, analysis < ui < app < cli
#    Folders on one floor do not include each other. Inside ui/, common is the
#    floor under the areas (setup, acquisition, graph, lists, frame, analysis),
#    which do not include each other.
# 2. Only ui/, app/ and cli/ use widgets: no file of a widget-free folder
#    includes a header of QtWidgets or QtPrintSupport.
set -euo pipefail
cd "$(dirname "$0")/.."

# The floor of a folder key ("graph", "ui/common", "ui/graph", ...); empty for
# folders outside the floors.
floor() {
    case "$1" in
    base) echo 0 ;;
    document) echo 1 ;;
    logger | graph | reports | analysis) echo 2 ;;
    ui/common) echo 3 ;;
    ui/*) echo 4 ;;
    app) echo 5 ;;
    cli) echo 6 ;;
    *) echo "" ;;
    esac
}

# "ui/graph/QMView.h" -> "ui/graph"; "graph/GraphModel.h" -> "graph".
key() {
    local top=${1%%/*}
    if [ "$top" = ui ]; then
        local rest=${1#ui/}
        echo "ui/${rest%%/*}"
    else
        echo "$top"
    fi
}

sources() {
    git ls-files -co --exclude-standard -- base document logger graph reports analysis ui app cli |
        grep -E '\.(cpp|h)$' || true
}

bad=0
while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    [ "$inc" = "${inc#*/}" ] && continue # same-folder include without a path
    from=$(key "$file")
    to=$(key "$inc")
    ff=$(floor "$from")
    tf=$(floor "$to")
    { [ -z "$ff" ] || [ -z "$tf" ]; } && continue
    if [ "$tf" -gt "$ff" ] || { [ "$tf" -eq "$ff" ] && [ "$from" != "$to" ]; }; then
        echo "upward or sideways include: $file -> $inc" >&2
        bad=1
    fi
done < <(sources | xargs grep -Hn '#include "' || true)

# The header names of the two widget modules, from the installed Qt.
qt_include=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || true)
[ -d "$qt_include/QtWidgets" ] || qt_include=/usr/include/x86_64-linux-gnu/qt6
widget_headers=$(ls "$qt_include/QtWidgets" "$qt_include/QtPrintSupport" 2>/dev/null |
    grep -E '^(Q[A-Za-z]+|q[a-z]+\.h)$' | sort -u || true)
if [ -z "$widget_headers" ]; then
    echo "cannot find the QtWidgets headers under $qt_include" >&2
    exit 1
fi
while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include <([^>]+)>.*/\1/' <<<"$line")
    name=${inc##*/}
    module=${inc%%/*}
    if [ "$module" = QtWidgets ] || [ "$module" = QtPrintSupport ] ||
        grep -qxF "$name" <<<"$widget_headers"; then
        echo "widget header in a widget-free folder: $file -> <$inc>" >&2
        bad=1
    fi
done < <(sources | grep -E '^(base|document|logger|graph|reports|analysis)/' |
    xargs grep -Hn '#include <Q' || true)
exit $bad
