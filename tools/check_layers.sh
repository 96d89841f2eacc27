#!/usr/bin/env bash
# Checks every #include "…" under src/ against the layer order of the program:
#
#   main.cpp → app → mainscreen → quotes | links | export | import → screen → calendar → core → platform
#
# A file may include headers of its own folder and of the folders below it. quotes/,
# links/, export/ and import/ stand side by side and do not include one another; platform/
# includes nothing of ours. Every offending line is named; the exit code is 1 when
# there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Rank of a folder under src/; side-by-side folders share one.
rank() {
    case "$1" in
        main) echo 8 ;;
        app) echo 7 ;;
        mainscreen) echo 6 ;;
        quotes | links | export | import) echo 5 ;;
        screen) echo 4 ;;
        calendar) echo 3 ;;
        core) echo 2 ;;
        platform) echo 1 ;;
        *) echo 0 ;;
    esac
}

status=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line_no=${rest%%:*}
    text=${rest#*:}
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    relative=${file#src/}
    if [[ $relative == */* ]]; then from=${relative%%/*}; else from=main; fi
    if [[ $target == */* ]]; then to=${target%%/*}; else to=""; fi
    from_rank=$(rank "$from")
    to_rank=$(rank "$to")
    why=""
    if [[ $from_rank == 0 ]]; then
        why="folder src/$from/ has no place in the layer order"
    elif [[ $to_rank == 0 ]]; then
        why="\"$target\" is not a header of a known layer (write it as folder/name.h)"
    elif [[ $from != "$to" ]]; then
        if ((to_rank > from_rank)); then
            why="$from/ may not include $to/, which stands above it"
        elif ((to_rank == from_rank)); then
            why="$from/ and $to/ stand side by side and may not include one another"
        fi
    fi
    if [[ -n $why ]]; then
        echo "$file:$line_no: $text -- $why"
        status=1
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src --include='*.h' --include='*.cpp' | sort)

if ((status == 0)); then echo "check_layers: every include keeps the layer order"; fi
exit "$status"
