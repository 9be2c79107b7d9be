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
