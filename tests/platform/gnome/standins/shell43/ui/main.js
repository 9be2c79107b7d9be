// GNOME Shell 43's imports.ui.main as far as the extension uses it: the
// same call, on the test's stand-in windows.
/* exported activateWindow */
function activateWindow(window, time) {
    window.activate(time);
}
