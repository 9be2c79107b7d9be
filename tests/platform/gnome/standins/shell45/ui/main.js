// GNOME Shell 45's resource:///org/gnome/shell/ui/main.js as far as the
// extension uses it: the same export, on the test's stand-in windows.
export function activateWindow(window, time) {
    window.activate(time);
}
