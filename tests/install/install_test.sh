#!/usr/bin/env bash
# The install of a build, checked as a user would meet it:
#   install_test.sh CMAKE BUILD_DIR
# Runs inside with-x11.sh (a window manager up, for the start and the close).
set -euo pipefail

cmake_bin="$1"
build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-install.XXXXXX")"
palquin_pid=""
cleanup() {
    [ -n "$palquin_pid" ] && kill "$palquin_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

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

# --- 1. Into a folder the user chose: the layout, and nothing else ----------
# A relative folder whose name holds what the entry has to quote.
mkdir -p "$work/home"
cd "$work/home"
"$cmake_bin" --install "$build" --prefix "apps/Pal quin's \$HOME %f \"1\" (x);&" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
prefix="$work/home/apps/Pal quin's \$HOME %f \"1\" (x);&"
cd "$work"

extensions="share/gnome-shell/extensions"
uuids="palquin-gnome43@palquin.org palquin-gnome45@palquin.org"
expected="palquin
share/applications/palquin.desktop"
for s in $sizes; do expected+=$'\n'"share/icons/hicolor/${s}x${s}/apps/palquin.png"; done
for u in $uuids; do
    for f in core.js extension.js metadata.json program; do expected+=$'\n'"$extensions/$u/$f"; done
done
expected="$(sort <<<"$expected")"
actual="$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)"
if [ "$actual" = "$expected" ]; then
    ok "the install holds the program at its top, the entry, the icons and the GNOME Shell extensions, nothing else"
else
    fail "installed files:"$'\n'"$actual"
fi
[ -x "$prefix/palquin" ] && [ -f "$prefix/palquin" ] || fail "the program is not an executable file"
for s in $sizes; do
    icon="$prefix/share/icons/hicolor/${s}x${s}/apps/palquin.png"
    [ -f "$icon" ] || continue
    [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
    [ "$(png_size "$icon")" = "$s $s" ] || fail "$icon is $(png_size "$icon")"
done

# --- 2. The entry starts the installed program and shows its icon -----------
desktop="$prefix/share/applications/palquin.desktop"
[ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "the entry does not start with its group"
grep -q '@' "$desktop" && fail "the entry holds an unreplaced @VARIABLE@"
[ "$(entry_value "$desktop" Type)" = Application ] || fail "Type is not Application"
program="$(entry_program "$desktop")" || program=""
if [ "$program" = "$prefix/palquin" ]; then
    ok "Exec names the installed program by its absolute path, quoted"
else
    fail "Exec '$(entry_value "$desktop" Exec)' gives '$program'"
fi
icon="$(unescape_value "$(entry_value "$desktop" Icon)")"
if [ "$icon" = "$prefix/share/icons/hicolor/256x256/apps/palquin.png" ]; then
    ok "Icon names the installed icon"
else
    fail "Icon is '$icon'"
fi

# --- 2b. The GNOME Shell extensions answer the installed program -----------
for u in $uuids; do
    named="$(cat "$prefix/$extensions/$u/program" 2>/dev/null || true)"
    if [ "$named" = "$prefix/palquin" ]; then
        ok "$u names the installed program by its absolute path"
    else
        fail "$u names '$named' as its program"
    fi
done

# --- 3. Only the system's libraries, no path into the build -----------------
if readelf -d "$prefix/palquin" | grep -Eq '\((RPATH|RUNPATH)\)'; then
    fail "the installed program has an RPATH: $(readelf -d "$prefix/palquin" | grep -E 'RPATH|RUNPATH')"
else
    ok "the installed program has no RPATH"
fi
libs="$(env -u LD_LIBRARY_PATH -u LD_PRELOAD ldd "$prefix/palquin")"
if grep -q 'not found' <<<"$libs"; then
    fail "unresolved libraries:"$'\n'"$(grep 'not found' <<<"$libs")"
fi
patterns=()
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

# --- 4. Started by its entry from elsewhere, it keeps date.ini beside itself -
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && exec "$program") >"$work/palquin.log" 2>&1 &
palquin_pid=$!
win=""
for _ in $(seq 100); do
    win="$(xdotool search --onlyvisible --name '^Palquin' 2>/dev/null | head -n1 || true)"
    [ -n "$win" ] && break
    kill -0 "$palquin_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -n "$win" ]; then
    ok "the installed program shows its main window"
    sleep 0.5
    xdotool windowactivate --sync "$win" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 50); do
        kill -0 "$palquin_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$palquin_pid" 2>/dev/null; then
        fail "the program did not end on alt+F4"
    else
        palquin_pid=""
    fi
else
    fail "no main window from the installed program"
fi
ini="$prefix/date.ini"
if [ -f "$ini" ] && tr -d '\r' <"$ini" | grep -qx '\[settei\]'; then
    ok "date.ini was written beside the installed program"
    [ "$(stat -c %a "$ini")" = 600 ] || fail "date.ini has mode $(stat -c %a "$ini")"
else
    fail "no date.ini with [settei] beside the installed program"
fi
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the program wrote into its working folder: $(ls -A "$work/elsewhere")"

# --- 5. Staged with DESTDIR, the entry names the final place ----------------
DESTDIR="$work/stage" "$cmake_bin" --install "$build" --prefix /opt/palquin >"$work/stage.log" 2>&1 ||
    { cat "$work/stage.log" >&2; fail "cmake --install with DESTDIR"; }
staged="$work/stage/opt/palquin/share/applications/palquin.desktop"
[ -x "$work/stage/opt/palquin/palquin" ] || fail "DESTDIR: no program in the staged prefix"
if [ -f "$staged" ] && [ "$(entry_program "$staged")" = /opt/palquin/palquin ] &&
   [ "$(entry_value "$staged" Icon)" = /opt/palquin/share/icons/hicolor/256x256/apps/palquin.png ]; then
    ok "with DESTDIR the entry names the prefix, not the staging folder"
else
    fail "DESTDIR: the entry reads Exec=$(entry_value "$staged" Exec 2>/dev/null) Icon=$(entry_value "$staged" Icon 2>/dev/null)"
fi
for u in $uuids; do
    named="$(cat "$work/stage/opt/palquin/$extensions/$u/program" 2>/dev/null || true)"
    [ "$named" = /opt/palquin/palquin ] || fail "DESTDIR: $u names '$named' as its program"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    cat "$work/palquin.log" >&2 2>/dev/null || true
    exit 1
fi
echo "all install checks passed"
