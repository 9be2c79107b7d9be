// The build for GNOME Shell 43 and 44, which load an extension as a script
// of the `imports` kind: init() gives the object that is enabled and
// disabled. What it does is core.js, the same file as the other build's.
/* exported init */
const {Gio, GLib, Meta, Clutter} = imports.gi;
const Main = imports.ui.main;
const Me = imports.misc.extensionUtils.getCurrentExtension();

class Extension {
    enable() {
        this._shell = Me.imports.core.createShell({Gio, GLib, Meta, Clutter, Main}, Me.path);
        this._shell.start();
    }

    disable() {
        this._shell.stop();
        this._shell = null;
    }
}

function init() {
    return new Extension();
}
