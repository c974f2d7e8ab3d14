#!/usr/bin/env bash
# Drives the bash completion of both programs as bash does (COMP_WORDS,
# COMP_CWORD, COMP_LINE, COMP_POINT) and checks that it offers every command,
# option and listed option value that --help shows, document names where a
# document goes and the right kind of file for the other arguments. Every
# missing completion is named.
#
# Usage: check-completion.sh CLI RECORDER COMPLETIONS_DIR
set -uo pipefail
cli=$(realpath "$1") recorder=$(realpath "$2") completions=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
export QT_QPA_PLATFORM=offscreen

for script in "$completions/quiverscope-cli" "$completions/quiverscope-recorder"; do
    bash -n "$script" || fail "$script is not valid bash"
done
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
    echo "bash-completion is not installed ($bash_completion)" >&2
    exit 1
fi
# shellcheck disable=SC1090
. "$bash_completion"
# shellcheck disable=SC1091
. "$completions/quiverscope-cli"
# shellcheck disable=SC1091
. "$completions/quiverscope-recorder"

# complete FUNCTION WORD...: completes the last word (may be empty) after the
# others, as bash would with the cursor at the end of the line. Like bash, it
# splits words at "=" and ":" (COMP_WORDBREAKS), which stand as words of their own.
complete() {
    local function=$1 word
    shift
    COMP_WORDS=()
    for word in "$@"; do
        if [[ $word != *[=:]* ]]; then
            COMP_WORDS+=("$word")
            continue
        fi
        while [[ $word =~ ^([^=:]*)([=:])(.*)$ ]]; do
            [ -n "${BASH_REMATCH[1]}" ] && COMP_WORDS+=("${BASH_REMATCH[1]}")
            COMP_WORDS+=("${BASH_REMATCH[2]}")
            word=${BASH_REMATCH[3]}
        done
        [ -n "$word" ] && COMP_WORDS+=("$word")
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" \
        2>/dev/null
}
offered() {
    local candidate
    for candidate in "${COMPREPLY[@]}"; do
        [ "$candidate" = "$1" ] && return 0
    done
    return 1
}
# expect_offered WHAT CANDIDATE...: every CANDIDATE is in COMPREPLY; one
# failure names all that are missing.
expect_offered() {
    local what=$1 candidate missing=()
    shift
    for candidate in "$@"; do
        offered "$candidate" || missing+=("$candidate")
    done
    [ ${#missing[@]} -eq 0 ] ||
        fail "$what does not offer: ${missing[*]} (it offers: ${COMPREPLY[*]-nothing})"
}
expect_not_offered() {
    local what=$1 candidate wrong=()
    shift
    for candidate in "$@"; do
        offered "$candidate" && wrong+=("$candidate")
    done
    [ ${#wrong[@]} -eq 0 ] || fail "$what offers: ${wrong[*]}"
}

# A folder with a document, a PDF, a PNG, another file and a subfolder.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
touch run.Quiver notes.txt page.pdf shot.png
mkdir sub
table="packaging/completion/quiverscope-cli"

# The commands.
commands=$(cli_commands "$cli")
[ -n "$commands" ] || fail "'quiverscope-cli --help' lists no command"
complete _quiverscope_cli quiverscope-cli ""
# shellcheck disable=SC2086
expect_offered "$table, after 'quiverscope-cli'," $commands --help --version

for command in $commands; do
    usage=$(cli_usage "$cli" "$command")
    items=$(usage_items "$usage")
    where="$table, for 'quiverscope-cli $command' ($usage),"
    if ! _quiverscope_cli_line "$command" >/dev/null; then
        fail "$table has no line for the command '$command' of --help; its usage: $usage"
        continue
    fi

    # Its options and their values.
    options=$(awk '$1 == "option" { print $2 }' <<<"$items")
    complete _quiverscope_cli quiverscope-cli "$command" --
    # shellcheck disable=SC2086
    expect_offered "$where after '--'" $options
    while read -r _ option value; do
        [ -n "$value" ] || continue
        values=$(usage_values "$value")
        [ -n "$values" ] || continue
        complete _quiverscope_cli quiverscope-cli "$command" "$option" ""
        # shellcheck disable=SC2086
        expect_offered "$where after '$option'" $values
        complete _quiverscope_cli quiverscope-cli "$command" "$option="
        # shellcheck disable=SC2086
        expect_offered "$where after '$option='" $values
    done < <(awk '$1 == "option"' <<<"$items")

    # Its arguments: documents where a document goes, else the file kind named;
    # one that may repeat (FILE...) twice.
    words=(quiverscope-cli "$command")
    while read -r _ argument; do
        complete _quiverscope_cli "${words[@]}" ""
        case ${argument%...*} in
        FILE | *.Quiver)
            expect_offered "$where for $argument" run.Quiver sub
            expect_not_offered "$where for $argument" notes.txt page.pdf ;;
        *.pdf)
            expect_offered "$where for $argument" page.pdf sub
            expect_not_offered "$where for $argument" run.Quiver notes.txt ;;
        *.png)
            expect_offered "$where for $argument" shot.png sub
            expect_not_offered "$where for $argument" run.Quiver notes.txt ;;
        *)
            expect_offered "$where for $argument" notes.txt run.Quiver sub ;;
        esac
        words+=(run.Quiver)
    done < <(awk '$1 == "argument" { print; if ($2 ~ /\.\.\.$/) print $0 " (repeated)" }' <<<"$items")
done

# A comma-separated fault list completes its last entry.
complete _quiverscope_cli quiverscope-cli find --sim-fault empty,wr
expect_offered "$table, after '--sim-fault empty,wr'," empty,write

# The recorder: every option of --help, and documents.
recorder_options=$(env -u DISPLAY "$recorder" --help 2>/dev/null |
    awk '/^Options:/ { on = 1; next } on && /^$/ { on = 0 } on' |
    sed -E 's/^ +//; s/  .*//' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
[ -n "$recorder_options" ] || fail "'quiverscope-recorder --help' lists no option"
complete _quiverscope_recorder quiverscope-recorder --
# shellcheck disable=SC2086
expect_offered "packaging/completion/quiverscope-recorder, after '--'," $recorder_options
complete _quiverscope_recorder quiverscope-recorder ""
expect_offered "packaging/completion/quiverscope-recorder, for DOCUMENT," run.Quiver sub
expect_not_offered "packaging/completion/quiverscope-recorder, for DOCUMENT," notes.txt

finish
