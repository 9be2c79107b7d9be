# What the scripts that drive a KWin session share (with-kwin.sh sets it up),
# with the same names as sway_lib.sh: the windows KWin lists, and the pointer
# through its fake input ($PALQUIN_TEST_KDE_INPUT).

kde() { "$PALQUIN_TEST_KDE_INPUT" "$@"; }

# "X Y W H FOCUSED FLOATING" of the window of an application id (KWin floats
# every window); nothing when there is none.
view() {
    kde windows | awk -v want="$1" '$1 == want { print $2, $3, $4, $5, $6, 1; exit }'
}

wait_for_view() {  # app id -> 0 once KWin lists it
    for _ in $(seq 100); do
        [ -n "$(view "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

focused() {  # app id -> 0 when that window is the active one
    [ "$(view "$1" | cut -d' ' -f5)" = 1 ]
}

cursor() {  # set X Y | press BUTTON | release BUTTON, as swaymsg takes them
    local code
    case "${2:-}" in
        button3) code=273 ;;
        *) code=272 ;;
    esac
    case "$1" in
        set) kde pointer "$2" "$3" ;;
        press) kde button "$code" 1 ;;
        release) kde button "$code" 0 ;;
    esac
}

point_at() {  # app id, x, y: the pointer to that point of the window
    local vx vy rest
    read -r vx vy rest <<<"$(view "$1")"
    cursor set $((vx + $2)) $((vy + $3))
}

click() { cursor press "${1:-button1}"; sleep 0.05; cursor release "${1:-button1}"; }
double_click() { click; sleep 0.12; click; }
type_key() { kde key "$1"; }  # evdev code
activate() { point_at "$1" 20 10; click; }  # app id: a click into its window
drag_to() { point_at "$@"; }  # fake input moves as a real pointer does
