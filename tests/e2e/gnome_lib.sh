# What the scripts that drive a GNOME Shell session share (with-gnome.sh sets
# it up), with the same names as sway_lib.sh: the windows the shell knows and
# the pointer, through the tests' own input extension (org.palquin.TestInput).
# Needs python3 and gdbus.

# Outside the session, for the scripts that start one: the build installed
# with `cmake --install` into WORK/prefix, as a user installs it; with
# --owned, handed to the session's user (as-test-user.sh), who then owns it
# as one who installed it. Prints that user's id with --owned.
install_for_session() {  # CMAKE BUILD WORK [--owned]
    "$1" --install "$2" --prefix "$3/prefix" >"$3/install.log" 2>&1 ||
        { cat "$3/install.log" >&2; echo "FAIL: cmake --install" >&2; return 1; }
    [ "${4:-}" = --owned ] || return 0
    local user
    user="$(bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/as-test-user.sh" id -u)" || return
    chmod a+rx "$3"
    chown -R "$user" "$3/prefix"
    echo "$user"
}

test_input() {  # method args...
    gdbus call --session --dest org.palquin.TestInput --object-path /org/palquin/TestInput \
        --timeout 5 --method "org.palquin.TestInput.$1" "${@:2}"
}

# Mutter draws no frame for a Wayland client: Qt draws its own inside the
# window's frame, a title bar 30 px high and a border of 3.
qt_title=30
qt_border=3
# The windows whose content view() gives, for the scripts that point into
# them: the program's and the Qt target's. Set empty for frames throughout.
content_of="palquin palquin_test_target"

# What the shell knows of the window of an application id or a title: "X Y W
# H FOCUSED FLOATING ABOVE ID LAYER", its content on the stage (within the
# frame Qt draws, for the tests' Qt programs), whether it has
# the focus, 1 (every window floats), whether it is kept above, the shell's
# number for it and its place in the stacking order (0 the lowest); nothing
# when there is none.
view() {
    test_input Windows | python3 -c '
import ast, json, sys
want = sys.argv[1]
windows = json.loads(ast.literal_eval(sys.stdin.read())[0])["windows"]
for layer, w in enumerate(windows):
    if want in (w["app_id"], w["title"]):
        top, side = (int(sys.argv[2]), int(sys.argv[3])) \
            if w["app_id"] in sys.argv[4].split() else (0, 0)
        print(w["x"] + side, w["y"] + top, w["width"] - 2 * side, w["height"] - top - side,
              int(w["focused"]), 1, int(w["above"]), w["id"], layer)
        break
' "$1" "$qt_title" "$qt_border" "$content_of"
}

wait_for_view() {  # app id or title -> 0 once the shell shows it
    for _ in $(seq 100); do
        [ -n "$(view "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

focused() {  # app id or title -> 0 when that window has the focus
    [ "$(view "$1" | cut -d' ' -f5)" = 1 ]
}

# A new window is listed as soon as it is made, and takes the focus only
# once it is shown.
wait_for_focus() {  # app id or title -> 0 once it has the focus, within 5 s
    for _ in $(seq 50); do
        focused "$1" && return 0
        sleep 0.1
    done
    return 1
}

# The modifiers the seat holds, as a Clutter mask.
held_modifiers() {
    test_input Windows | python3 -c '
import ast, json, sys
print(json.loads(ast.literal_eval(sys.stdin.read())[0])["modifiers"])'
}

cursor() {  # set X Y | press BUTTON | release BUTTON, as swaymsg takes them
    local button=1
    [ "${2:-}" = button3 ] && button=3
    case "$1" in
        set) test_input PointerMove "$2" "$3" >/dev/null; pointer_x=$2 pointer_y=$3 ;;
        press) test_input PointerButton "$button" true >/dev/null ;;
        release) test_input PointerButton "$button" false >/dev/null ;;
    esac
}

point_at() {  # app id or title, x, y: the pointer to that point of the window
    local vx vy rest
    read -r vx vy rest <<<"$(view "$1")"
    cursor set $((vx + $2)) $((vy + $3))
}

click() { cursor press "${1:-button1}"; sleep 0.05; cursor release "${1:-button1}"; }
double_click() { click; sleep 0.12; click; }
activate() {  # app id or title: that window forward, as a person picks it
    test_input Activate "$(view "$1" | cut -d' ' -f8)" >/dev/null
}
key() { test_input Key "$1" "$2" >/dev/null; }  # keysym, true (down) or false (up)
drag_to() { point_at "$@"; }  # the virtual pointer moves as a real one does
type_key() {  # evdev code, as the other desktops' scripts give it
    local keysym
    case "$1" in
        28) keysym=0xff0d ;;  # Return
        *) echo "gnome_lib.sh: no keysym for key $1" >&2; return 1 ;;
    esac
    key "$keysym" true
    key "$keysym" false
}
# The program's windows the shell lists, by its process.
own_windows() {  # pid -> how many
    test_input Windows | python3 -c '
import ast, json, sys
windows = json.loads(ast.literal_eval(sys.stdin.read())[0])["windows"]
print(sum(1 for w in windows if w["pid"] == int(sys.argv[1])))' "$1"
}
# The shell tells a window that maps under a resting pointer of it only once
# the pointer moves: a hand at rest still moves a pixel.
pointer_x=0
pointer_y=0
nudge_pointer() { cursor set $((pointer_x + 1)) "$pointer_y"; }
