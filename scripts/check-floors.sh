#!/usr/bin/env bash
# Checks that every project include points down the floors of the architecture:
# base < document < ui < reports < graph, logger < app < cli. graph and logger stand
# on the same floor and do not include each other.
set -euo pipefail
cd "$(dirname "$0")/.."

floor() {
    case "$1" in
    base) echo 0 ;; document) echo 1 ;; ui) echo 2 ;; reports) echo 3 ;;
    graph | logger) echo 4 ;; app) echo 5 ;; cli) echo 6 ;; *) echo "" ;;
    esac
}

bad=0
while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    from=${file%%/*}
    to=${inc%%/*}
    [ "$inc" = "${inc#*/}" ] && continue # same-folder include without a path
    ff=$(floor "$from")
    tf=$(floor "$to")
    [ -z "$ff" ] || [ -z "$tf" ] && continue
    if [ "$tf" -gt "$ff" ] || { [ "$tf" -eq "$ff" ] && [ "$from" != "$to" ]; }; then
        echo "upward include: $file -> $inc" >&2
        bad=1
    fi
done < <(git ls-files -co --exclude-standard -- 'base/*' 'document/*' 'ui/*' 'reports/*' \
    'graph/*' 'logger/*' 'app/*' 'cli/*' | grep -E '\.(cpp|h)$' |
    xargs grep -Hn '#include "' || true)
exit $bad
