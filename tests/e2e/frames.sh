# Window geometry as the X server has it, read by xwininfo. Sourced by the
# end-to-end scripts and scripts/screenshots.sh. Under a window manager the
# outer geometry is that of the frame, a child of the root window that holds
# the client window; xdotool's getwindowgeometry does not give it.

frame_of() {  # window id -> the window manager's frame around it (a child of the root)
    local id="$1" parent root
    root="$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')"
    for _ in 1 2 3 4 5 6; do
        parent="$(xwininfo -tree -id "$id" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')"
        [ -z "$parent" ] || [ "$((parent))" = "$((root))" ] && break
        id="$parent"
    done
    echo "$id"
}

geometry_of() {  # window id -> "x y w h" on the screen
    xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ {x = $2 + 0} /Absolute upper-left Y/ {y = $2 + 0}
        /Width/ {w = $2 + 0} /Height/ {h = $2 + 0} END {print x, y, w, h}'
}

frame_place() {  # window id -> "x y w h" of its frame, the outer geometry
    geometry_of "$(frame_of "$1")"
}

# The window manager changes the strip's frame once it has taken the fixed
# border (openbox drops its handle and no longer offers to resize), and the
# program then sizes the strip again: seconds, on a loaded machine. So the
# strip's height counts once the border is taken, and then exactly.
fixed_border() {  # window id -> 0 once the window manager no longer offers to resize it
    local actions
    actions="$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)" || return 1
    case "$actions" in
        *_NET_WM_ACTION_MOVE*) [[ "$actions" != *_NET_WM_ACTION_RESIZE* ]] ;;
        *) return 1 ;;
    esac
}

wait_for_strip() {  # -> 0 once $palquin_win has shrunk to its strip, frame included
    local w h
    for _ in $(seq 50); do
        read -r _ _ w h < <(frame_place "$palquin_win")
        [ "$h" = "$strip_height" ] && fixed_border "$palquin_win" && return 0
        sleep 0.1
    done
    echo "the frame is $(frame_place "$palquin_win")" >&2
    return 1
}
