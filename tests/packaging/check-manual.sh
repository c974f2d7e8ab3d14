#!/usr/bin/env bash
# The manual pages agree with --help: every command of `quiverscope-cli --help`
# has its section under COMMANDS in quiverscope-cli.1.scd, naming every option
# of `quiverscope-cli COMMAND --help`; the exit statuses of --help are in EXIT
# STATUS; every option of `quiverscope-recorder --help` is in the OPTIONS of
# quiverscope-recorder.1.scd. Stale entries the programs no longer have are
# named too. The built roff pages must format without warnings.
#
# Usage: check-manual.sh CLI RECORDER MANUAL_SOURCES [BUILT_MANUALS]
set -uo pipefail
cli=$1 recorder=$2 sources=$3 built=${4-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
export QT_QPA_PLATFORM=offscreen

cli_page="$sources/quiverscope-cli.1.scd"
recorder_page="$sources/quiverscope-recorder.1.scd"
shown_cli="packaging/man/quiverscope-cli.1.scd"
shown_recorder="packaging/man/quiverscope-recorder.1.scd"

# The text of section "# NAME" of a page (up to the next "# ").
section() {
    awk -v name="# $2" '$0 == name { on = 1; next } /^# / { on = 0 } on' "$1"
}
# The text of subsection "## NAME" inside COMMANDS.
command_section() {
    section "$1" COMMANDS | awk -v name="$2" '
        /^## / { on = ($2 == name); next } on'
}
# The options a text names (--name), one per line.
named_options() {
    grep -oE -- '(^|[^a-z0-9-])--[a-z0-9][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+' | sort -u
}

# Commands and their options.
commands=$(cli_commands "$cli")
[ -n "$commands" ] || fail "'quiverscope-cli --help' lists no command"
documented=$(section "$cli_page" COMMANDS | awk '/^## / { print $2 }')
for command in $commands; do
    if ! grep -qx "$command" <<<"$documented"; then
        fail "$shown_cli has no section '## $command' under '# COMMANDS' for the command" \
            "'quiverscope-cli --help' lists"
        continue
    fi
    usage=$(cli_usage "$cli" "$command")
    wanted=$(usage_items "$usage" | awk '$1 == "option" { print $2 }' | sort -u)
    have=$(command_section "$cli_page" "$command" | named_options)
    for option in $wanted; do
        grep -qx -- "$option" <<<"$have" ||
            fail "$shown_cli, section '## $command', does not name $option, which" \
                "'quiverscope-cli $command --help' lists: $usage"
    done
    for option in $have; do
        [ "$option" = --help ] && continue
        grep -qx -- "$option" <<<"$wanted" ||
            fail "$shown_cli, section '## $command', names $option, which" \
                "'quiverscope-cli $command --help' does not list"
    done
done
for command in $documented; do
    grep -qx "$command" <<<"$commands" ||
        fail "$shown_cli has a section '## $command' for a command that" \
            "'quiverscope-cli --help' does not list"
done

# The options of the tool itself (the usage lines at the top of --help).
synopsis=$(section "$cli_page" SYNOPSIS | named_options)
for option in $("$cli" --help 2>/dev/null | sed -n '1,2p' | named_options); do
    grep -qx -- "$option" <<<"$synopsis" ||
        fail "$shown_cli does not name $option in its SYNOPSIS, which 'quiverscope-cli --help' shows"
done

# Exit statuses: the paragraph of --help that starts with "Exit status:".
statuses=$("$cli" --help 2>/dev/null |
    awk '/^Exit status:/ { on = 1 } on && /^$/ { on = 0 } on' |
    grep -oE '(^|[ :])[0-9]( |$)' | tr -dc '0-9\n' | sort -u)
exit_section=$(section "$cli_page" "EXIT STATUS")
for status in $statuses; do
    grep -qx "\*$status\*" <<<"$exit_section" ||
        fail "$shown_cli has no entry *$status* under EXIT STATUS for the status --help names"
done

# The recorder's options: the column before the descriptions in --help.
recorder_options=$(env -u DISPLAY "$recorder" --help 2>/dev/null |
    awk '/^Options:/ { on = 1; next } on && /^$/ { on = 0 } on' |
    sed -E 's/^ +//; s/  .*//' | grep -oE -- '--?[a-zA-Z][a-z0-9-]*' | sort -u)
[ -n "$recorder_options" ] || fail "'quiverscope-recorder --help' lists no option"
options_section=$(section "$recorder_page" OPTIONS)
in_manual=$(grep -oE -- '\*--?[a-zA-Z][a-z0-9-]*\*' <<<"$options_section" | tr -d '*' | sort -u)
for option in $recorder_options; do
    grep -qx -- "$option" <<<"$in_manual" ||
        fail "$shown_recorder does not name $option under OPTIONS, which" \
            "'quiverscope-recorder --help' lists"
done
for option in $in_manual; do
    grep -qx -- "$option" <<<"$recorder_options" ||
        fail "$shown_recorder names $option under OPTIONS, which" \
            "'quiverscope-recorder --help' does not list"
done

# The built pages format cleanly.
if [ -n "$built" ] && command -v groff >/dev/null; then
    for page in "$built"/*.1; do
        warnings=$(groff -man -ww -z "$page" 2>&1)
        [ -z "$warnings" ] || fail "$(basename "$page") formats with warnings: $warnings"
    done
fi

finish
