# What the checks of an installed folder share: the install test's, the
# release archive's and the desktop set-up's. Sourced after
# `set -euo pipefail`; the caller sets $work, a folder of its own.

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# The value of a key of the [Desktop Entry] group, as the file holds it.
entry_value() {  # file key
    awk -v k="$2" '/^\[/{in_g = ($0 == "[Desktop Entry]"); next}
        in_g && index($0, k "=") == 1 {print substr($0, length(k) + 2); exit}' "$1"
}

# The escapes of a string value: \s \n \t \r \\.
unescape_value() {
    local in="$1" out="" c i
    for ((i = 0; i < ${#in}; i++)); do
        c="${in:i:1}"
        if [ "$c" = '\' ]; then
            i=$((i + 1)); c="${in:i:1}"
            case "$c" in
                s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; '\') ;;
                *) echo "unknown escape \\$c" >&2; return 1 ;;
            esac
        fi
        out+="$c"
    done
    printf '%s' "$out"
}

# The arguments of an unescaped Exec value, each ended by a NUL: blanks
# between arguments, double quotes around one with `"`, `` ` ``, `$` and `\`
# escaped inside, `%%` for a `%`. A field code or a reserved character
# outside quotes is refused, as the program's own entry has neither.
exec_args() {
    local in="$1" arg="" have=0 quoted=0 c i
    for ((i = 0; i < ${#in}; i++)); do
        c="${in:i:1}"
        if [ "$c" = '%' ]; then
            i=$((i + 1))
            [ "${in:i:1}" = '%' ] || { echo "field code %${in:i:1}" >&2; return 1; }
            arg+='%'; have=1
        elif [ "$quoted" = 1 ]; then
            case "$c" in
                '"') quoted=0 ;;
                '\') i=$((i + 1)); c="${in:i:1}"
                     case "$c" in '"' | '`' | '$' | '\') arg+="$c" ;;
                         *) echo "bad escape in quotes: \\$c" >&2; return 1 ;; esac ;;
                *) arg+="$c" ;;
            esac
        else
            case "$c" in
                ' ') [ "$have" = 1 ] && printf '%s\0' "$arg"; arg=""; have=0 ;;
                '"') quoted=1; have=1 ;;
                $'\t' | $'\n' | "'" | '\' | '>' | '<' | '~' | '|' | '&' | ';' | '$' | '*' | '?' | '#' | '(' | ')' | '`')
                    echo "reserved character $c outside quotes" >&2; return 1 ;;
                *) arg+="$c"; have=1 ;;
            esac
        fi
    done
    [ "$quoted" = 0 ] || { echo "unterminated quote" >&2; return 1; }
    [ "$have" = 1 ] && printf '%s\0' "$arg"
    return 0
}

# The program, as its installed entry starts it.
entry_program() {  # desktop file -> the one argument of its Exec
    local raw value
    raw="$(entry_value "$1" Exec)"
    value="$(unescape_value "$raw")" || return 1
    local args=()
    mapfile -d '' args < <(exec_args "$value") || return 1
    [ "${#args[@]}" = 1 ] || { echo "Exec has ${#args[@]} arguments: $raw" >&2; return 1; }
    printf '%s' "${args[0]}"
}

png_size() {  # file -> "W H" from its IHDR
    local bytes
    bytes="$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')"
    echo "$((16#${bytes:0:8})) $((16#${bytes:8:8}))"
}

sizes="16 32 48 64 128 256"

# The GNOME Shell extensions' folder and their two builds.
extensions="share/gnome-shell/extensions"
uuids="palquin-gnome43@palquin.org palquin-gnome45@palquin.org"

# Every file of an installed folder, relative to it, sorted: the GNOME Shell
# extensions among them, each naming the program it answers where the folder
# is installed (an archive's cannot know where it will be).
expected_layout() {  # appstream-id [archive]
    local files="palquin
README.md
LICENSE
share/applications/palquin.desktop
share/metainfo/$1.metainfo.xml
share/man/man1/palquin.1
share/man/ja/man1/palquin.1" s
    for s in $sizes; do files+=$'\n'"share/icons/hicolor/${s}x${s}/apps/palquin.png"; done
    local u f named=program
    [ "${2:-}" = archive ] && named=
    for u in $uuids; do
        for f in core.js extension.js metadata.json $named; do
            files+=$'\n'"$extensions/$u/$f"
        done
    done
    sort <<<"$files"
}

check_layout() {  # folder appstream-id [archive]
    local actual
    actual="$(cd "$1" && find . ! -type d | sed 's|^\./||' | sort)"
    if [ "$actual" = "$(expected_layout "$2" "${3:-}")" ]; then
        ok "the folder holds the program at its top, the entry, the icons, the metainfo, the manual pages, README.md and LICENSE, nothing else"
    else
        fail "files in the folder:"$'\n'"$actual"
    fi
    [ -x "$1/palquin" ] && [ -f "$1/palquin" ] || fail "the program is not an executable file"
    local s icon
    for s in $sizes; do
        icon="$1/share/icons/hicolor/${s}x${s}/apps/palquin.png"
        [ -f "$icon" ] || continue
        [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
        [ "$(png_size "$icon")" = "$s $s" ] || fail "$icon is $(png_size "$icon")"
    done
}

# The program has no path into the build and loads only libraries that
# Debian's packages hold.
check_system_libraries() {  # program
    if readelf -d "$1" | grep -Eq '\((RPATH|RUNPATH)\)'; then
        fail "the program has an RPATH: $(readelf -d "$1" | grep -E 'RPATH|RUNPATH')"
    else
        ok "the program has no RPATH"
    fi
    local libs lib patterns=()
    libs="$(env -u LD_LIBRARY_PATH -u LD_PRELOAD ldd "$1")"
    if grep -q 'not found' <<<"$libs"; then
        fail "unresolved libraries:"$'\n'"$(grep 'not found' <<<"$libs")"
    fi
    while read -r lib; do
        case "$lib" in
            /lib/* | /lib64/* | /usr/lib/* | /usr/lib64/*) patterns+=("*${lib#/usr}") ;;
            *) fail "a library from outside the system's folders: $lib" ;;
        esac
    done < <(awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' <<<"$libs")
    if [ "${#patterns[@]}" -gt 10 ] && dpkg -S "${patterns[@]}" >"$work/owners.txt" 2>"$work/unowned.txt"; then
        ok "all ${#patterns[@]} libraries belong to Debian packages"
    else
        fail "libraries that no package holds:"$'\n'"$(cat "$work/unowned.txt")"
    fi
    grep -q '^libqt6keychain1:' "$work/owners.txt" || fail "the program does not load qtkeychain"
    grep -q '^libsodium23:' "$work/owners.txt" || fail "the program does not load libsodium"
}

# Started from another folder, the program shows its main window, ends on
# alt+F4 and writes date.ini beside itself, nowhere else. Needs a window
# manager (with-x11.sh); the program's output goes to $work/palquin.log.
palquin_pid=""
check_starts_and_keeps_its_file() {  # program
    local program="$1" win=""
    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && exec "$program") >>"$work/palquin.log" 2>&1 &
    palquin_pid=$!
    for _ in $(seq 100); do
        win="$(xdotool search --onlyvisible --name '^Palquin' 2>/dev/null | head -n1 || true)"
        [ -n "$win" ] && break
        kill -0 "$palquin_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$win" ]; then
        ok "the program shows its main window"
        # On a loaded machine the window manager may take the window in
        # after the key went to nothing: the key is given again, to the
        # window activated anew, while the program runs.
        for _ in 1 2 3; do
            sleep 0.5
            xdotool windowactivate --sync "$win" 2>/dev/null || true
            xdotool key --clearmodifiers alt+F4
            for _ in $(seq 30); do
                kill -0 "$palquin_pid" 2>/dev/null || break 2
                sleep 0.1
            done
        done
        if kill -0 "$palquin_pid" 2>/dev/null; then
            fail "the program did not end on alt+F4"
        else
            palquin_pid=""
        fi
    else
        fail "no main window from the program"
    fi
    local ini
    ini="$(dirname "$program")/date.ini"
    if [ -f "$ini" ] && tr -d '\r' <"$ini" | grep -qx '\[settei\]'; then
        ok "date.ini was written beside the program"
        [ "$(stat -c %a "$ini")" = 600 ] || fail "date.ini has mode $(stat -c %a "$ini")"
    else
        fail "no date.ini with [settei] beside the program"
    fi
    [ -z "$(ls -A "$work/elsewhere")" ] || fail "the program wrote into its working folder: $(ls -A "$work/elsewhere")"
}

finish_checks() {  # what passed
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)" >&2
        cat "$work/palquin.log" >&2 2>/dev/null || true
        exit 1
    fi
    echo "$1"
}
