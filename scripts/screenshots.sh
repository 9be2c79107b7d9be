#!/usr/bin/env bash
# Takes the README's pictures of the program:
#
#   scripts/screenshots.sh PALQUIN [OUTDIR]
#
# PALQUIN is a built program (for example build/bin/palquin); nothing is built
# here. It is copied into a folder of its own beside a demonstration date.ini
# (made-up genres and entries, in code page 932 as the program keeps it), so
# the data file beside PALQUIN is never touched. The program then runs in a
# private X session (tests/scripts/with-x11.sh: Xvfb and openbox), driven by
# xdotool, and each window is captured with its frame by xwd and converted by
# netpbm into OUTDIR (default docs/screenshots):
#
#   main.png      the main window, a genre and an entry chosen
#   strip.png     the strip the window shrinks to when the pointer leaves it,
#                 above a login form (zenity), that corner three times enlarged
#   settings.png  the settings window, opened by "設定"
#
# Needs xvfb, xauth, openbox, x11-utils, xdotool, zenity, x11-apps (xwd),
# netpbm and a Japanese font (fonts-ipafont-gothic), all in
# scripts/packages-test.txt. No keyring is used: the Passes are plain, shown masked.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

if [ -z "${PALQUIN_SCREENSHOTS_SESSION:-}" ]; then
    if [ $# -lt 1 ] || [ $# -gt 2 ]; then
        echo "usage: scripts/screenshots.sh PALQUIN [OUTDIR]" >&2
        exit 2
    fi
    [ -x "$1" ] || { echo "screenshots.sh: $1 is not an executable program" >&2; exit 2; }
    for tool in xdotool xwininfo zenity xwd xwdtopnm pamcut pamenlarge pnmtopng iconv fc-list; do
        command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is not installed" >&2; exit 2; }
    done
    fc-list :lang=ja | grep -q . || { echo "screenshots.sh: no Japanese font (fonts-ipafont-gothic)" >&2; exit 2; }
    program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    outdir="${2:-$root/docs/screenshots}"
    mkdir -p "$outdir"
    outdir="$(cd "$outdir" && pwd)"
    PALQUIN_SCREENSHOTS_SESSION=1 exec bash "$root/tests/scripts/with-x11.sh" --screen 1024x768x24 \
        bash "$0" "$program" "$outdir"
fi

# Inside the X session from here on.
source "$root/tests/e2e/frames.sh"
program="$1"
outdir="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-screenshots.XXXXXX")"
palquin_pid=""
cleanup() {
    [ -n "$palquin_pid" ] && kill "$palquin_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

die() { echo "screenshots.sh: $*" >&2; [ -f "$work/palquin.log" ] && cat "$work/palquin.log" >&2; exit 1; }

mkdir -p "$work/app"
cp "$program" "$work/app/palquin"

# The demonstration file: three genres, made-up sites, IDs and Passes.
# Width 3600 twips (240 px), its place 90 px from the screen's corner.
width_twips=3600
{
    printf '%s\n' '[settei]' 'left=1350' 'top=1350' "Width=$width_twips" 'Height=5400' \
        'temae=1' 'jidou=0' 'syoki=0' 'user=3' 'user1=ウェブ' 'user2=買い物' 'user3=仕事'
    printf '%s\n' '[date1]' 'kazu=3' \
        'date0=メール' 'date0U=taro.yamada@example.jp' 'date0P=hana-2024-mail' \
        'date1=動画サイト' 'date1U=yamada_t' 'date1P=mov!e-Night7' \
        'date2=写真の共有' 'date2U=taro.photo' 'date2P=sakura*Shot3' \
        'date3=ニュース' 'date3U=tyamada' 'date3P=asa-no-News5'
    printf '%s\n' '[date2]' 'kazu=2' \
        'date0=本の通販' 'date0U=taro1985' 'date0P=yomu-hon-42' \
        'date1=家電ショップ' 'date1U=t.yamada' 'date1P=Denki+Kaden9' \
        'date2=食品の宅配' 'date2U=yamada-family' 'date2P=oishii_Gohan1'
    printf '%s\n' '[date3]' 'kazu=3' \
        'date0=社内ポータル' 'date0U=t-yamada' 'date0P=Portal#2024' \
        'date1=勤怠の入力' 'date1U=E012345' 'date1P=kintai-Mon8' \
        'date2=経費の精算' 'date2U=E012345' 'date2P=keihi$Tue6' \
        'date3=会議室の予約' 'date3U=yamada.taro' 'date3P=room-Wed-10'
} | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$work/app/date.ini"

wait_for_window() {  # title regex -> window id
    local id=""
    for _ in $(seq 100); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$palquin_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

capture() {  # window id, name: the window with its frame, as OUTDIR/name.png
    sleep 0.6
    xwd -silent -id "$(frame_of "$1")" -out "$work/$2.xwd"
    xwdtopnm "$work/$2.xwd" 2>/dev/null | pnmtopng -compression 9 >"$work/$2.png" 2>/dev/null
    [ -s "$work/$2.png" ] || die "could not capture $2"
    mv "$work/$2.png" "$outdir/$2.png"
    echo "wrote $outdir/$2.png"
}

capture_region() {  # x y w h factor name: a region of the screen, enlarged pixel by pixel
    sleep 0.6
    xwd -silent -root -out "$work/$6.xwd"
    xwdtopnm "$work/$6.xwd" 2>/dev/null | pamcut -left "$1" -top "$2" -width "$3" -height "$4" |
        pamenlarge "$5" | pnmtopng -compression 9 >"$work/$6.png" 2>/dev/null
    [ -s "$work/$6.png" ] || die "could not capture $6"
    mv "$work/$6.png" "$outdir/$6.png"
    echo "wrote $outdir/$6.png"
}

# Places of the main window's controls, in pixels of its client area, from
# its design (15 twips to a pixel): the genre and entry lists start 40 px
# down, items 17 px apart; the top strip of check boxes and "設定" is centred,
# its left edge at half the outer width less 1450 twips.
item_y() { echo $((47 + $1 * 17)); }
genre_y() { echo $((46 + $1 * 13)); }
genre_x=36
entry_x=120
strip_left=$(( (width_twips / 2 - 1450) / 15 ))
jidou_x=$(( strip_left + (1080 + 855 / 2) / 15 ))
settei_x=$(( strip_left + (1920 + 855 / 2) / 15 ))
top_y=8

"$work/app/palquin" >"$work/palquin.log" 2>&1 &
palquin_pid=$!
main="$(wait_for_window '^Palquin')" || die "no main window"
sleep 0.8

# --- The main window: the genre 仕事 and its entry 勤怠の入力 ------------------
# The genre with the arrow keys, from the first one: a click on another genre
# lists no entries for now (the list's handler runs before the click has
# selected the row: src/widgets/listbox.cpp).
xdotool mousemove --window "$main" "$genre_x" "$(genre_y 0)" click 1
sleep 0.3
xdotool key Down Down
sleep 0.4
xdotool mousemove --window "$main" "$entry_x" "$(item_y 1)" click 1
sleep 0.4
# The pointer rests in the window, over nothing that reacts to it.
xdotool mousemove --window "$main" 5 "$(( 5400 / 15 - 60 ))"
capture "$main" main

# --- The strip: "隠れる" on, then the pointer leaves the window --------------
# It stays above a login form, in the main window's top left corner; the
# picture is that corner of the screen, three times enlarged.
read -r main_x main_y _ _ < <(frame_place "$main")
xdotool mousemove --window "$main" "$jidou_x" "$top_y" click 1
sleep 0.3
zenity --entry --title="ログイン" --text="ID を入力してください" --width=420 >/dev/null 2>&1 &
form_pid=$!
form="$(wait_for_window '^ログイン$')" || die "no login form behind the strip"
xdotool windowmove "$form" $((main_x - 60)) $((main_y - 40))
sleep 0.3
xdotool windowactivate --sync "$form"
xdotool mousemove 900 700
hidden=0
for _ in $(seq 40); do
    eval "$(xdotool getwindowgeometry --shell "$main")"
    [ "$HEIGHT" -le 45 ] && { hidden=1; break; }
    sleep 0.1
done
[ "$hidden" = 1 ] || die "the window did not shrink to the strip"
capture_region $((main_x - 40)) $((main_y - 30)) 200 90 3 strip
kill "$form_pid" 2>/dev/null || true

# --- The settings window: back over the strip, then "設定" -------------------
xdotool mousemove --window "$main" 1 1
sleep 0.3
xdotool mousemove --window "$main" 2 3
restored=0
for _ in $(seq 40); do
    eval "$(xdotool getwindowgeometry --shell "$main")"
    [ "$HEIGHT" -gt 100 ] && { restored=1; break; }
    sleep 0.1
done
[ "$restored" = 1 ] || die "the window did not come back from the strip"
sleep 0.3
# "隠れる" off again, so the main window stays while the pointer goes on.
xdotool mousemove --window "$main" "$jidou_x" "$top_y" click 1
sleep 0.3
xdotool mousemove --window "$main" "$settei_x" "$top_y" click 1
settings="$(wait_for_window '^設定$')" || die "no settings window"
xdotool mousemove --window "$settings" 5 5
capture "$settings" settings
