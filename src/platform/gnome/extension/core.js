// Palquin's hands inside GNOME Shell. Mutter gives its clients neither a
// window list nor a keyboard to type with; the shell has both, so this small
// service on the session bus lends them to the program installed with it.
//
//   bus name   org.palquin.Shell
//   object     /org/palquin/Shell
//   interface  org.palquin.Shell
//
//   RecentWindow() -> (u window)
//       The normal window used most recently (the shell's Alt+Tab order)
//       that is not one of the caller's; 0 when there is none.
//   OwnWindows() -> (a(us) windows)
//       The caller's own windows as (window, title), oldest first.
//   Paste(u window) -> (b typed)
//       Activates the window and, once Mutter reports it focused (at once
//       when it already is, else within 500 ms), types Ctrl+V on a virtual
//       keyboard of the shell's, after the user has let go of any modifier
//       held (Shift, Ctrl, Alt, AltGr, Super) within that same time. False
//       when either did not happen within the 500 ms; nothing is typed then.
//   MakeAbove(u window) -> ()
//   UnmakeAbove(u window) -> ()
//       Keeps one of the caller's windows above the others, or stops.
//   MoveFrame(u window, i x, i y) -> ()
//       Moves one of the caller's windows so that its frame's top left
//       corner is at (x, y) in the stage's logical pixels; a window not yet
//       shown, as it is shown.
//
//   WindowsChanged()                                            (signal)
//       What the methods above would answer may have changed: the focus
//       moved, or a window came or was renamed. Says nothing itself, so it
//       tells a listener that is not the program only that something
//       changed; the program then asks. Several changes at once are told
//       once, when the shell is next idle.
//
//   A window is the shell's stable sequence number of it: non-zero, never
//   reused in a session. The caller's own windows are those of its process.
//
//   Errors:
//   org.freedesktop.DBus.Error.AccessDenied
//       The caller's executable is not the program named in the file
//       `program` beside this one (written by the install), or could not
//       be told; every method answers so.
//   org.palquin.Shell.Error.NoSuchWindow
//       The window is gone, was never there, or is not of the kind the
//       method takes (Paste: another program's; the rest: the caller's).
//   org.freedesktop.DBus.Error.Failed
//       Anything else that went wrong in the shell.
//
// Who may call: the PID the bus daemon has for the caller's connection,
// whose /proc/PID/exe must be the very file (device and inode) installed at
// the program's path. That keeps out other programs that only find the bus
// name; it does not keep out code of the same user set on fooling it, which
// can run that program under its control anyway. A connection found to be
// the program's stays so until it closes (the bus never reuses its name),
// while the program's file stays the same: the program makes its first
// call early, then hides /proc/PID/exe from everyone, this shell too, so
// that no other program may read its memory.
//
// The compositor runs this code: nothing in it may block. Every call on the
// bus and on a file is asynchronous, and each reply is sent when its answer
// is known.
//
// Written once for both builds: each build's extension.js imports the
// shell's modules its own way and hands them in, so this file imports
// nothing and declares only createShell() and the callers it knows. The
// build for GNOME 43 and 44 sees it through its `imports` object; the one
// for 45 and later gets it with an ES `export` appended.

/* exported createShell */

const BUS_NAME = 'org.palquin.Shell';
const OBJECT_PATH = '/org/palquin/Shell';
const INTERFACE = `<node>
  <interface name="org.palquin.Shell">
    <method name="RecentWindow">
      <arg type="u" name="window" direction="out"/>
    </method>
    <method name="OwnWindows">
      <arg type="a(us)" name="windows" direction="out"/>
    </method>
    <method name="Paste">
      <arg type="u" name="window" direction="in"/>
      <arg type="b" name="typed" direction="out"/>
    </method>
    <method name="MakeAbove">
      <arg type="u" name="window" direction="in"/>
    </method>
    <method name="UnmakeAbove">
      <arg type="u" name="window" direction="in"/>
    </method>
    <method name="MoveFrame">
      <arg type="u" name="window" direction="in"/>
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <signal name="WindowsChanged"/>
  </interface>
</node>`;

const ACCESS_DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
const NO_SUCH_WINDOW = 'org.palquin.Shell.Error.NoSuchWindow';
const FAILED = 'org.freedesktop.DBus.Error.Failed';

// How long a paste may wait for the target to come forward and for the
// user's modifiers to go up: as long as the other desktops' back-ends wait.
const PASTE_WAIT_MS = 500;
// How often the held modifiers are looked at while waiting for them to go up.
const MODIFIER_POLL_MS = 10;
// For the bus daemon's answer about a caller.
const BUS_TIMEOUT_MS = 1000;

// The connections found to be the program's, as sender -> {pid, program},
// `program` the identity of the program's file they were found to run. Kept
// while the extension is off, as the shell turns it off around its lock
// screen: the program hides its /proc/PID/exe once its first call is
// answered and could not be told again. An entry goes when its connection
// closes while the extension is on; one of a program that ended while it
// was off stays behind, harmless (the bus never reuses a name).
const knownCallers = new Map();

class CallError extends Error {
    constructor(name, message) {
        super(message);
        this.dbusName = name;
    }
}

function createShell({Gio, GLib, Meta, Clutter, Main}, extensionPath) {
    // The modifiers whose keys a person may hold; Ctrl+V with any of them
    // down is another shortcut (Shift: Ctrl+Shift+V) or none, or another
    // letter (AltGr, Mod5). Num Lock and Caps Lock are locks, no held key.
    const MODIFIERS = Clutter.ModifierType.SHIFT_MASK | Clutter.ModifierType.CONTROL_MASK |
        Clutter.ModifierType.MOD1_MASK | Clutter.ModifierType.MOD4_MASK | Clutter.ModifierType.MOD5_MASK |
        Clutter.ModifierType.SUPER_MASK | Clutter.ModifierType.HYPER_MASK |
        Clutter.ModifierType.META_MASK;

    const heldModifiers = () => global.get_pointer()[2] & MODIFIERS;

    // The file's identity ("device:inode"), following links; null when it
    // cannot be read.
    function fileId(path, cancellable) {
        return new Promise(resolve => {
            Gio.File.new_for_path(path).query_info_async(Gio.FILE_ATTRIBUTE_ID_FILE,
                Gio.FileQueryInfoFlags.NONE, GLib.PRIORITY_DEFAULT, cancellable, (file, result) => {
                    try {
                        resolve(file.query_info_finish(result).get_attribute_string(Gio.FILE_ATTRIBUTE_ID_FILE));
                    } catch (e) {
                        resolve(null);
                    }
                });
        });
    }

    function callerPid(connection, sender, cancellable) {
        return new Promise((resolve, reject) => {
            connection.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
                new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, BUS_TIMEOUT_MS, cancellable,
                (conn, result) => {
                    try {
                        resolve(conn.call_finish(result).deepUnpack()[0]);
                    } catch (e) {
                        reject(e);
                    }
                });
        });
    }

    // The program's absolute path, as the install wrote it; null without one.
    function readProgram(cancellable) {
        const file = Gio.File.new_for_path(GLib.build_filenamev([extensionPath, 'program']));
        return new Promise(resolve => {
            file.load_contents_async(cancellable, (f, result) => {
                let path = null;
                try {
                    const [, bytes] = f.load_contents_finish(result);
                    path = new TextDecoder().decode(bytes).replace(/\n+$/, '');
                } catch (e) {
                    console.warn(`${BUS_NAME}: ${f.get_path()} cannot be read: ${e.message}`);
                }
                if (path !== null && !path.startsWith('/')) {
                    console.warn(`${BUS_NAME}: ${f.get_path()} names no absolute path`);
                    path = null;
                }
                resolve(path);
            });
        });
    }

    class Shell {
        start() {
            this._cancellable = new Gio.Cancellable();
            this._program = readProgram(this._cancellable);
            // The watches on the known callers' connections, by sender.
            this._callerWatches = new Map();
            // The waits under way, each a function that ends it.
            this._waits = new Set();
            this._keyboard = null;
            const methods = {};
            for (const name of ['RecentWindow', 'OwnWindows', 'Paste', 'MakeAbove', 'UnmakeAbove', 'MoveFrame']) {
                const work = this[`_${name}`].bind(this);
                methods[`${name}Async`] = (params, invocation) => this._serve(invocation, work, params);
            }
            this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, methods);
            this._object.export(Gio.DBus.session, OBJECT_PATH);
            this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
                Gio.BusNameOwnerFlags.NONE, null,
                () => console.warn(`${BUS_NAME}: the name is held by another connection`));
            // The program learns the window to paste into from these, and
            // looks at nothing while nothing changes.
            this._told = 0;
            // Each window's handlers, whether it was shown, and where it is
            // to go once it is.
            this._watched = new Map();
            const display = global.display;
            this._displaySignals = [
                display.connect('notify::focus-window', () => this._tell()),
                display.connect('window-created', (d, window) => {
                    this._watch(window, false);
                    this._tell();
                }),
            ];
            for (const window of display.list_all_windows())
                this._watch(window, true);
        }

        stop() {
            for (const id of this._displaySignals)
                global.display.disconnect(id);
            for (const [window, watched] of this._watched) {
                for (const id of watched.ids)
                    window.disconnect(id);
            }
            this._watched.clear();
            if (this._told)
                GLib.source_remove(this._told);
            this._told = 0;
            for (const watch of this._callerWatches.values())
                Gio.bus_unwatch_name(watch);
            this._callerWatches.clear();
            Gio.bus_unown_name(this._nameId);
            this._object.unexport();
            this._object = null;
            this._cancellable.cancel();
            for (const end of [...this._waits])
                end(false);
            this._keyboard = null;
        }

        // A window's title names the program's windows to it; a window gone
        // may have been the one to paste into.
        // Mutter places a new window as it first shows it, over any move
        // before: a move asked earlier waits for that.
        _watch(window, shown) {
            if (this._watched.has(window))
                return;
            const watched = {shown, place: null};
            watched.ids = [
                window.connect('notify::title', () => this._tell()),
                window.connect('shown', () => {
                    watched.shown = true;
                    if (watched.place)
                        window.move_frame(true, ...watched.place);
                    watched.place = null;
                }),
                window.connect('unmanaged', () => {
                    for (const id of watched.ids)
                        window.disconnect(id);
                    this._watched.delete(window);
                    this._tell();
                }),
            ];
            this._watched.set(window, watched);
        }

        _tell() {
            if (this._told)
                return;
            this._told = GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, () => {
                this._told = 0;
                this._object?.emit_signal('WindowsChanged', null);
                return GLib.SOURCE_REMOVE;
            });
        }

        // Answers a call once its caller is known to be the program.
        _serve(invocation, work, params) {
            this._authorise(invocation)
                .then(pid => work(pid, ...params))
                .then(reply => invocation.return_value(reply))
                .catch(e => {
                    if (e instanceof CallError) {
                        invocation.return_dbus_error(e.dbusName, e.message);
                    } else {
                        logError(e, BUS_NAME);
                        invocation.return_dbus_error(FAILED, e.message);
                    }
                });
        }

        // The caller's PID once its connection is known to be the program's.
        // Each call asks whether the program's file is still the one it was
        // found to run, and so sees a new install.
        async _authorise(invocation) {
            const denied = why => new CallError(ACCESS_DENIED,
                `${BUS_NAME} answers only the program installed with it: ${why}`);
            const program = await this._program;
            if (program === null)
                throw denied('no program is named beside the extension');
            const connection = invocation.get_connection();
            const sender = invocation.get_sender();
            const installed = await fileId(program, this._cancellable);
            const known = knownCallers.get(sender);
            if (installed !== null && known?.program === installed) {
                this._watchCaller(connection, sender);
                return known.pid;
            }
            let pid;
            try {
                pid = await callerPid(connection, sender, this._cancellable);
            } catch (e) {
                throw denied(`the caller cannot be told (${e.message})`);
            }
            const exe = await fileId(`/proc/${pid}/exe`, this._cancellable);
            if (exe === null || exe !== installed)
                throw denied(`process ${pid} is another program`);
            knownCallers.set(sender, {pid, program: installed});
            this._watchCaller(connection, sender);
            return pid;
        }

        // Forgets a known caller once its connection closes.
        _watchCaller(connection, sender) {
            if (this._callerWatches.has(sender))
                return;
            this._callerWatches.set(sender, Gio.bus_watch_name_on_connection(connection, sender,
                Gio.BusNameWatcherFlags.NONE, null, () => {
                    Gio.bus_unwatch_name(this._callerWatches.get(sender));
                    this._callerWatches.delete(sender);
                    knownCallers.delete(sender);
                }));
        }

        _RecentWindow(pid) {
            const recent = global.display.get_tab_list(Meta.TabList.NORMAL_ALL, null)
                .find(w => w.get_pid() !== pid);
            return new GLib.Variant('(u)', [recent ? recent.get_stable_sequence() : 0]);
        }

        _OwnWindows(pid) {
            const own = global.display.list_all_windows()
                .filter(w => w.get_pid() === pid)
                .sort((a, b) => a.get_stable_sequence() - b.get_stable_sequence())
                .map(w => [w.get_stable_sequence(), w.get_title() ?? '']);
            return new GLib.Variant('(a(us))', [own]);
        }

        async _Paste(pid, id) {
            const window = this._window(id, w => w.get_pid() !== pid);
            const deadline = GLib.get_monotonic_time() / 1000 + PASTE_WAIT_MS;
            const typed = await this._focus(window, deadline) && await this._modifiersUp(deadline) &&
                global.display.focus_window === window;
            if (typed)
                this._typeCtrlV();
            return new GLib.Variant('(b)', [typed]);
        }

        _MakeAbove(pid, id) {
            this._window(id, w => w.get_pid() === pid).make_above();
            return null;
        }

        _UnmakeAbove(pid, id) {
            this._window(id, w => w.get_pid() === pid).unmake_above();
            return null;
        }

        _MoveFrame(pid, id, x, y) {
            // As the user's own move: the place was the user's choice.
            const window = this._window(id, w => w.get_pid() === pid);
            const watched = this._watched.get(window);
            if (watched && !watched.shown)
                watched.place = [x, y];
            else
                window.move_frame(true, x, y);
            return null;
        }

        // The window of that number, if the method may act on it.
        _window(id, allowed) {
            const window = id === 0 ? undefined
                : global.display.list_all_windows().find(w => w.get_stable_sequence() === id);
            if (!window || !allowed(window))
                throw new CallError(NO_SUCH_WINDOW, `no window ${id} to act on`);
            return window;
        }

        // Brings the window forward; true once it has the focus, false when
        // it has not within the bound.
        _focus(window, deadline) {
            const display = global.display;
            if (display.focus_window === window)
                return Promise.resolve(true);
            return this._wait(deadline, end => {
                const signal = display.connect('notify::focus-window', () => {
                    if (display.focus_window === window)
                        end(true);
                });
                Main.activateWindow(window, display.get_current_time_roundtrip());
                return () => display.disconnect(signal);
            });
        }

        // True once no modifier is held, checked until the bound. A virtual
        // keyboard cannot release a key another keyboard holds (Mutter
        // counts presses per device and drops the release), so the only
        // clean Ctrl+V is the one typed after the user lets go.
        _modifiersUp(deadline) {
            if (!heldModifiers())
                return Promise.resolve(true);
            return this._wait(deadline, end => {
                const source = GLib.timeout_add(GLib.PRIORITY_DEFAULT, MODIFIER_POLL_MS, () => {
                    if (heldModifiers())
                        return GLib.SOURCE_CONTINUE;
                    end(true);
                    return GLib.SOURCE_REMOVE;
                });
                return () => GLib.source_remove(source);
            });
        }

        // A wait until the deadline (monotonic milliseconds) at the latest,
        // ending with false then: `begin` sets it going, is given the
        // function that ends it with a result, and returns what undoes what
        // it set up. Ended early with false when the extension stops.
        _wait(deadline, begin) {
            return new Promise(resolve => {
                let undo = null;
                let timeout = 0;
                let ended = false;
                const end = result => {
                    if (ended)
                        return;
                    ended = true;
                    this._waits.delete(end);
                    if (timeout)
                        GLib.source_remove(timeout);
                    if (undo)
                        undo();
                    resolve(result);
                };
                this._waits.add(end);
                const left = Math.max(0, Math.ceil(deadline - GLib.get_monotonic_time() / 1000));
                timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, left, () => {
                    timeout = 0;
                    end(false);
                    return GLib.SOURCE_REMOVE;
                });
                const undoIt = begin(end);
                if (ended)
                    undoIt();
                else
                    undo = undoIt;
            });
        }

        _typeCtrlV() {
            if (!this._keyboard) {
                // Later shells hand the backend through the stage's context.
                const backend = global.stage.context?.get_backend?.() ?? Clutter.get_default_backend();
                this._keyboard = backend.get_default_seat()
                    .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
            }
            const time = GLib.get_monotonic_time();
            const key = (keyval, state) => this._keyboard.notify_keyval(time, keyval, state);
            key(Clutter.KEY_Control_L, Clutter.KeyState.PRESSED);
            key(Clutter.KEY_v, Clutter.KeyState.PRESSED);
            key(Clutter.KEY_v, Clutter.KeyState.RELEASED);
            key(Clutter.KEY_Control_L, Clutter.KeyState.RELEASED);
        }
    }

    return new Shell();
}
