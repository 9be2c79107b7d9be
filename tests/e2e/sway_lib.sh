# What the scripts that drive a sway session share (with-sway.sh sets it up):
# the windows sway shows, and the pointer through its IPC. Needs python3.

# What sway knows of the window of an application id: "X Y W H FOCUSED
# FLOATING", the content's place on the output; nothing when there is none.
view() {
    swaymsg -r -t get_tree | python3 -c '
import json, sys
want = sys.argv[1]
def walk(node, floating):
    if node.get("app_id") == want:
        r, w = node["rect"], node["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"],
              int(node.get("focused", False)), int(floating))
        sys.exit(0)
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)
' "$1"
}

wait_for_view() {  # app id -> 0 once sway shows it
    for _ in $(seq 100); do
        [ -n "$(view "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

focused() {  # app id -> 0 when that window has the focus
    [ "$(view "$1" | cut -d' ' -f5)" = 1 ]
}

cursor() { swaymsg -q seat seat0 cursor "$@"; }

point_at() {  # app id, x, y: the pointer to that point of the window's content
    local vx vy rest
    read -r vx vy rest <<<"$(view "$1")"
    cursor set $((vx + $2)) $((vy + $3))
}

click() { cursor press "${1:-button1}"; sleep 0.05; cursor release "${1:-button1}"; }
double_click() { click; sleep 0.12; click; }
type_key() { "$PALQUIN_TEST_INPUT" key "$1"; }  # evdev code
activate() { swaymsg -q "[app_id=\"$1\"] focus"; }  # app id
# The pointer to X,Y of a window's content as a real pointer moves, which
# the window sees also while a button is held (cursor set is not seen then).
drag_to() {  # app id, x, y
    local vx vy rest
    read -r vx vy rest <<<"$(view "$1")"
    "$PALQUIN_TEST_INPUT" move $((vx + $2)) $((vy + $3))
}
