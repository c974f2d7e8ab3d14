# shellcheck shell=bash
# Shared by the packaging checks: failures are collected and reported together,
# so that one run names everything that is missing. The caller sets `here` to
# the folder of the checks.
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# expect_equal WHAT EXPECTED ACTUAL
expect_equal() {
    if [ "$2" != "$3" ]; then
        fail "$1: expected '$2', got '$3'"
    fi
}

# The expected files (installed-files.txt without comments), under PREFIX
# ("" or "usr/"); the man pages are left out when the build has none.
expected_files() {
    local prefix=$1 manuals=$2
    # shellcheck disable=SC2154 # set by the caller
    grep -v -e '^#' -e '^$' "$here/installed-files.txt" |
        { if [ "$manuals" = yes ]; then cat; else grep -v '^share/man/'; fi; } |
        sed "s|^|$prefix|" | sort
}

# compare_files WHAT EXPECTED_LIST ACTUAL_LIST: names each missing and extra file.
compare_files() {
    local what=$1 expected=$2 actual=$3 line
    while IFS= read -r line; do
        [ -n "$line" ] && fail "$what lacks $line (listed in tests/packaging/installed-files.txt)"
    done < <(comm -23 <(echo "$expected") <(echo "$actual"))
    while IFS= read -r line; do
        [ -n "$line" ] && fail "$what has $line, which tests/packaging/installed-files.txt does not list"
    done < <(comm -13 <(echo "$expected") <(echo "$actual"))
}

# The commands `quiverscope-cli --help` lists, one per line.
cli_commands() {
    "$1" --help 2>/dev/null | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'
}

# The usage of one command: what follows its name in `quiverscope-cli NAME --help`,
# whose first paragraph is the usage, wrapped.
cli_usage() {
    "$1" "$2" --help 2>/dev/null | awk '/^$/ { exit } { printf "%s ", $0 }' |
        tr -s ' ' | sed "s/^Usage: [^ ]* $2 *//; s/ *\$//"
}

# Reads a usage text ("FILE [--frequency] --kind graph|list|events [--x [--y N]]")
# and prints one line per item: "option NAME VALUE" (VALUE empty for a flag) or
# "argument NAME" for a positional argument.
usage_items() {
    local -a tokens
    read -r -a tokens <<<"$1"
    local i token next
    for ((i = 0; i < ${#tokens[@]}; i++)); do
        token=${tokens[i]}
        token=${token#"${token%%[!\[]*}"} # leading [
        if [[ $token == --* ]]; then
            if [[ $token == *']' ]]; then
                echo "option ${token%%]*}"
                continue
            fi
            next=${tokens[i + 1]-}
            if [[ -n $next && $next != '['* && $next != -* ]]; then
                echo "option $token ${next%%]*}"
                ((i++))
            else
                echo "option $token"
            fi
        elif [[ ${tokens[i]} != '['* && -n $token ]]; then
            echo "argument ${token%%]*}"
        fi
    done
}

# The values a VALUE of a usage offers: "a|b|c" -> a b c, "0..5" -> 0 1 2 3 4 5;
# nothing for a value the user types (N, FILE, WxH).
usage_values() {
    if [[ $1 == *'|'* ]]; then
        tr '|' '\n' <<<"$1"
    elif [[ $1 =~ ^([0-9]+)\.\.([0-9]+)$ ]]; then
        seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    fi
}
