// The build for GNOME Shell 45 and later, which load an extension only as
// an ES module whose default export is enabled and disabled. What it does
// is core.js, the same file as the other build's with an export added.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Clutter from 'gi://Clutter';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {createShell} from './core.js';

export default class PalquinExtension extends Extension {
    enable() {
        this._shell = createShell({Gio, GLib, Meta, Clutter, Main}, this.path);
        this._shell.start();
    }

    disable() {
        this._shell.stop();
        this._shell = null;
    }
}
