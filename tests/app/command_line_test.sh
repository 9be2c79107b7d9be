#!/usr/bin/env bash
# The command line, answered without a display: --help, --version and the
# refusals, then the desktop set-up in a HOME of the test's own.
#   command_line_test.sh PROGRAM VERSION DESKTOP_TEMPLATE
set -euo pipefail

built="$1"
version="$2"
template="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-command-line.XXXXXX")"
trap 'rm -rf "$work"' EXIT
work="$(cd "$work" && pwd -P)"
source "$(dirname "${BASH_SOURCE[0]}")/../install/install_lib.sh"

# The program in a folder of its own, whose name the menu entry must quote,
# beside a date.ini that nothing here may touch.
app="$work/Pal quin's \$HOME %f"
mkdir -p "$app" "$work/home"
cp "$built" "$app/palquin"
program="$app/palquin"
printf '[settei]\r\njidou=1\r\n' >"$app/date.ini"
ini_sum="$(sha256sum <"$app/date.ini")"

# No display at all, and Qt told to use X11: a program that made a window,
# or only connected to a display, would end on Qt's abort instead.
answer() {  # "VAR=value ..." args... -> $status, $work/out, $work/err
    local assignments
    read -ra assignments <<<"$1"
    shift
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u LANG -u LC_ALL -u LC_MESSAGES -u XDG_DATA_HOME \
        QT_QPA_PLATFORM=xcb HOME="$work/home" "${assignments[@]}" "$program" "$@" \
        >"$work/out" 2>"$work/err" || status=$?
}

# --- 1. What it answers, and how it ends ------------------------------------
# locale | arguments | status | the stream that speaks | a line it holds
while IFS='|' read -r locale arguments want stream line; do
    read -ra argv <<<"$arguments"
    answer "$locale" "${argv[@]}"
    line="${line//VERSION/$version}"
    what="palquin $arguments under $locale"
    other=err; [ "$stream" = err ] && other=out
    if [ "$status" != "$want" ]; then
        fail "$what: status $status instead of $want: $(cat "$work/err")"
    elif ! grep -qxF -- "$line" "$work/$stream"; then
        fail "$what: no line '$line' in its std$stream:"$'\n'"$(cat "$work/$stream")"
    elif [ -s "$work/$other" ]; then
        fail "$what: std$other is not empty: $(cat "$work/$other")"
    else
        ok "$what ends $status: $line"
    fi
done <<'CASES'
LANG=C.UTF-8|--help|0|out|Usage: palquin [OPTION]
LANG=ja_JP.UTF-8|-h|0|out|使い方: palquin [オプション]
LANG=C.UTF-8 LC_MESSAGES=ja_JP.UTF-8|--help|0|out|使い方: palquin [オプション]
LANG=ja_JP.UTF-8 LC_ALL=C.UTF-8|--help|0|out|Usage: palquin [OPTION]
LANG=C.UTF-8|--version|0|out|Palquin VERSION
LANG=ja_JP.UTF-8|-v|0|out|MIT License: free to use, copy, change and pass on, without warranty; see the LICENSE file.
LANG=C.UTF-8|--frobnicate|2|err|palquin: unknown option --frobnicate
LANG=ja_JP.UTF-8|-x|2|err|palquin: -x というオプションはありません
LANG=C.UTF-8|notes.txt|2|err|palquin: takes no file or other argument: notes.txt
LANG=C.UTF-8|--install-desktop --uninstall-desktop|2|err|palquin: --install-desktop and --uninstall-desktop exclude each other
CASES

for locale in LANG=C.UTF-8 LANG=ja_JP.UTF-8; do
    answer "$locale" --help
    for option in -h --help -v --version --install-desktop --uninstall-desktop; do
        grep -qw -- "$option" "$work/out" || fail "the help under $locale does not name $option"
    done
done

# --- 2. The desktop set-up: made once, kept, removed exactly ----------------
entry="$work/home/.local/share/applications/palquin.desktop"
home_files() { (cd "$work/home" && find . ! -type d | sort); }

answer LANG=C.UTF-8 --install-desktop
if [ "$status" = 0 ] && [ "$(home_files)" = ./.local/share/applications/palquin.desktop ]; then
    ok "--install-desktop made the menu entry and nothing else"
else
    fail "--install-desktop ended $status and made:"$'\n'"$(home_files)"$'\n'"$(cat "$work/err")"
fi
grep -qF "wrote $entry" "$work/out" || fail "--install-desktop does not say what it wrote: $(cat "$work/out")"
grep -qx 'Still to do:' "$work/out" || fail "--install-desktop does not say what remains: $(cat "$work/out")"
if [ -f "$entry" ]; then
    verdict="$(desktop-file-validate "$entry" 2>&1 || true)"
    if grep -Eq 'error|warning' <<<"$verdict"; then
        fail "desktop-file-validate: $verdict"
    else
        ok "desktop-file-validate finds no error or warning in the entry"
    fi
    started="$(entry_program "$entry")" || started=""
    [ "$started" = "$program" ] && ok "the entry starts this copy by its path" ||
        fail "the entry starts '$started', not '$program'"
    if diff <(grep -Ev '^(Exec|Icon)=' "$entry") <(grep -Ev '^(Exec|Icon)=' "$template") >"$work/diff"; then
        ok "the entry is the install's, but for the program and its icon"
    else
        fail "the entry differs from the install's:"$'\n'"$(cat "$work/diff")"
    fi
    [ "$(entry_value "$entry" Icon)" = palquin ] ||
        fail "without the install's icon beside the program, Icon is $(entry_value "$entry" Icon)"
    cp "$entry" "$work/first.desktop"
fi

answer LANG=C.UTF-8 --install-desktop
if [ "$status" = 0 ] && grep -q 'in place already' "$work/out" && cmp -s "$entry" "$work/first.desktop" &&
   [ "$(home_files)" = ./.local/share/applications/palquin.desktop ]; then
    ok "--install-desktop again changes nothing and says so"
else
    fail "--install-desktop again ended $status: $(cat "$work/out" "$work/err")"
fi

for round in first second; do
    answer LANG=C.UTF-8 --uninstall-desktop
    if [ "$status" = 0 ] && [ -z "$(home_files)" ]; then
        ok "--uninstall-desktop, the $round time, leaves no file in HOME"
    else
        fail "--uninstall-desktop, the $round time, ended $status, left:"$'\n'"$(home_files)"$'\n'"$(cat "$work/err")"
    fi
done
grep -q 'nothing to remove' "$work/out" || fail "--uninstall-desktop with nothing made does not say so"

# What is not this copy's is left as it is, and said to be: another copy's
# entry, and a link made by hand as the README's manual steps make it.
mkdir -p "$(dirname "$entry")"
sed 's|^Exec=.*|Exec=/opt/other/palquin|' "$work/first.desktop" >"$work/other.desktop"
for foreign in copy link; do
    rm -f "$entry"
    if [ "$foreign" = copy ]; then cp "$work/other.desktop" "$entry"; else ln -s "$work/first.desktop" "$entry"; fi
    before="$(ls -l "$entry"; cat "$entry")"
    for option in --install-desktop --uninstall-desktop; do
        answer LANG=C.UTF-8 "$option"
        if [ "$status" = 1 ] && grep -qF "$entry" "$work/err" && [ "$(ls -l "$entry"; cat "$entry")" = "$before" ]; then
            ok "$option leaves a $foreign it did not make alone, ending 1"
        else
            fail "$option on a $foreign it did not make ended $status: $(cat "$work/out" "$work/err")"
        fi
    done
done
rm -f "$entry"

# The user's data folder is $XDG_DATA_HOME where it is set.
answer "LANG=C.UTF-8 XDG_DATA_HOME=$work/data" --install-desktop
[ "$status" = 0 ] && [ -f "$work/data/applications/palquin.desktop" ] && [ -z "$(home_files)" ] ||
    fail "with XDG_DATA_HOME the entry is not in it: $(cat "$work/out" "$work/err")"
answer "LANG=C.UTF-8 XDG_DATA_HOME=$work/data" --uninstall-desktop
[ "$status" = 0 ] && [ ! -e "$work/data/applications/palquin.desktop" ] ||
    fail "with XDG_DATA_HOME the entry was not removed: $(cat "$work/out" "$work/err")"

# --- 3. Nothing here touched the program's folder ---------------------------
if [ "$(sha256sum <"$app/date.ini")" = "$ini_sum" ] && [ "$(ls -A "$app" | sort | tr '\n' ' ')" = "date.ini palquin " ]; then
    ok "date.ini is as it was, and the program's folder holds nothing new"
else
    fail "the program's folder now holds: $(ls -A "$app")"
fi

finish_checks "all command-line checks passed"
