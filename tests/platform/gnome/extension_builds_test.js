// One build of the program's GNOME Shell extension, loaded as its shell
// loads it but under plain gjs, with stand-ins for the shell's own modules
// and for the compositor's windows and keyboard, and called over a private
// session bus as the program calls it:
//
//   gjs -m extension_builds_test.js 43|45 EXTENSION_DIR STANDINS
//
// EXTENSION_DIR is a copy of the build whose `program` names this gjs, so
// that the extension answers the test; STANDINS is the folder of the 43
// stand-ins or the compiled resource of the 45 ones. Run it inside
// dbus-run-session, with Meta's and Clutter's typelibs on GI_TYPELIB_PATH.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Clutter from 'gi://Clutter';
import Meta from 'gi://Meta';

const [build, extensionDir, standins] = ARGV;
const uuid = GLib.path_get_basename(extensionDir);
const ownPid = new Gio.Credentials().get_unix_pid();
const programFile = GLib.build_filenamev([extensionDir, 'program']);
const ourProgram = GLib.file_get_contents(programFile)[1];

let failures = 0;
const pass = what => print(`ok: ${what}`);
const fail = what => {
    printerr(`FAIL: ${what}`);
    failures++;
};
const check = (what, actual, expected) => {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a === e)
        pass(what);
    else
        fail(`${what}: ${a} instead of ${e}`);
};

const sleep = ms => new Promise(resolve => GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
    resolve();
    return GLib.SOURCE_REMOVE;
}));
const nowMs = () => GLib.get_monotonic_time() / 1000;

// --- The compositor, as far as the extension sees it ------------------------

const ROUNDTRIP_TIME = 4242;

class Display {
    constructor() {
        this.windows = [];   // most recently used first
        this.focus_window = null;
        this._handlers = new Map();
        this._next = 1;
    }

    connect(signal, handler) {
        const id = this._next++;
        this._handlers.set(id, [signal, handler]);
        return id;
    }

    disconnect(id) {
        this._handlers.delete(id);
    }

    focus(window) {
        this.focus_window = window;
        this.windows = [window, ...this.windows.filter(w => w !== window)];
        for (const [signal, handler] of [...this._handlers.values()]) {
            if (signal === 'notify::focus-window')
                handler(this);
        }
    }

    get_tab_list(type, workspace) {
        this.tabListAsked = [type, workspace];
        return this.windows;
    }

    list_all_windows() {
        return [...this.windows].reverse();
    }

    get_current_time_roundtrip() {
        return ROUNDTRIP_TIME;
    }

    // The handlers on the display and on its windows.
    connections() {
        return this.windows.reduce((n, w) => n + w.handlers.size, this._handlers.size);
    }
}

// focusAfter: milliseconds from activation until it has the focus, or null
// for a window that never takes it.
class Window {
    constructor(display, id, pid, title, focusAfter = 0) {
        Object.assign(this, {display, id, pid, title, focusAfter});
        this.activations = [];
        this.above = false;
        this.moves = [];
        this.handlers = new Map();
    }

    connect(signal, handler) {
        const id = this.display._next++;
        this.handlers.set(id, [signal, handler]);
        return id;
    }

    disconnect(id) {
        this.handlers.delete(id);
    }

    get_stable_sequence() {
        return this.id;
    }

    get_pid() {
        return this.pid;
    }

    get_title() {
        return this.title;
    }

    activate(time) {
        this.activations.push(time);
        if (this.focusAfter !== null)
            sleep(this.focusAfter).then(() => this.display.focus(this));
    }

    make_above() {
        this.above = true;
    }

    unmake_above() {
        this.above = false;
    }

    move_frame(userOp, x, y) {
        this.moves.push([userOp, x, y]);
    }
}

const keys = [];
const devices = [];
const seat = {
    create_virtual_device(type) {
        devices.push(type);
        return {
            notify_keyval: (time, keyval, state) => keys.push([keyval, state]),
        };
    },
};
const backend = {get_default_seat: () => seat};
const display = new Display();
let modifiers = 0;
globalThis.global = {
    display,
    get_pointer: () => [0, 0, modifiers],
    // GNOME 43 has no stage context and hands the backend through Clutter;
    // later shells through the stage's context.
    stage: build === '43' ? {} : {context: {get_backend: () => backend}},
};
if (build === '43')
    Clutter.get_default_backend = () => backend;

const own = new Window(display, 7, ownPid, 'Palquin');
const ownUntitled = new Window(display, 9, ownPid, null);
const editor = new Window(display, 3, ownPid + 1, 'editor', 30);
const stubborn = new Window(display, 5, ownPid + 2, 'stubborn', null);

// --- The extension, loaded as its shell loads it -----------------------------

const metadata = JSON.parse(new TextDecoder().decode(
    GLib.file_get_contents(GLib.build_filenamev([extensionDir, 'metadata.json']))[1]));
async function load() {
    const dir = Gio.File.new_for_path(extensionDir);
    if (build === '43') {
        imports.searchPath.unshift(standins);
        const extension = {uuid, metadata, dir, path: extensionDir};
        const searchPath = imports.searchPath.slice();
        imports.searchPath = [GLib.path_get_dirname(extensionDir)];
        extension.imports = imports[uuid];
        imports.searchPath = searchPath;
        globalThis.palquinTestExtension = extension;
        return extension.imports.extension.init(metadata);
    }
    Gio.Resource.load(standins)._register();
    const module = await import(`file://${extensionDir}/extension.js`);
    return new module.default({...metadata, dir, path: extensionDir});
}

// --- Calls over the bus --------------------------------------------------------

const bus = Gio.DBus.session;
function busCall(name, path, iface, method, args, signature) {
    return new Promise(resolve => {
        bus.call(name, path, iface, method, args ? new GLib.Variant(signature, args) : null,
            null, Gio.DBusCallFlags.NONE, 5000, null, (conn, result) => {
                try {
                    resolve(conn.call_finish(result).deepUnpack());
                } catch (e) {
                    resolve({error: Gio.DBusError.get_remote_error(e) ?? e.message});
                }
            });
    });
}
const SIGNATURES = {Paste: '(u)', MakeAbove: '(u)', UnmakeAbove: '(u)', MoveFrame: '(uii)'};
const call = (method, ...args) => busCall('org.palquin.Shell', '/org/palquin/Shell', 'org.palquin.Shell',
    method, args.length ? args : null, SIGNATURES[method]);
const nameOwned = async () => (await busCall('org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus', 'NameHasOwner', ['org.palquin.Shell'], '(s)'))[0];
async function waitForName(owned) {
    for (let i = 0; i < 100 && await nameOwned() !== owned; i++)
        await sleep(20);
    return await nameOwned() === owned;
}

const NO_SUCH_WINDOW = 'org.palquin.Shell.Error.NoSuchWindow';
const ACCESS_DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
const CTRL_V = [[Clutter.KEY_Control_L, Clutter.KeyState.PRESSED], [Clutter.KEY_v, Clutter.KeyState.PRESSED],
    [Clutter.KEY_v, Clutter.KeyState.RELEASED], [Clutter.KEY_Control_L, Clutter.KeyState.RELEASED]];

async function checks(extension) {
    check(`the build for GNOME ${build} names its shell versions`, metadata['shell-version'],
        build === '43' ? ['43', '44'] : ['45', '46', '47', '48']);
    check('the metadata names the folder', metadata.uuid, uuid);

    // The shell's windows, most recently used first: the program's own in front.
    display.windows = [own, editor, ownUntitled, stubborn];
    display.focus_window = own;
    extension.enable();
    if (!await waitForName(true)) {
        fail('the extension does not take its name on the bus');
        return;
    }
    pass('enabled, the extension takes org.palquin.Shell');
    // What it watches to tell of changes: no more while a paste waits.
    const watching = display.connections();

    // A change of focus is told once, with nothing in it.
    const told = [];
    const subscription = bus.signal_subscribe('org.palquin.Shell', 'org.palquin.Shell', 'WindowsChanged',
        '/org/palquin/Shell', null, Gio.DBusSignalFlags.NONE, (c, s, p, i, n, args) => told.push(args.deepUnpack()));
    display.focus(editor);
    display.focus(own);
    await sleep(200);
    check('two changes of focus at once are told once, saying nothing', told, [[]]);
    bus.signal_unsubscribe(subscription);
    check('the recent window is the most recent of another program', await call('RecentWindow'), [3]);
    check('from the normal windows of every workspace', display.tabListAsked, [Meta.TabList.NORMAL_ALL, null]);
    check('the own windows, oldest first, a missing title empty', await call('OwnWindows'),
        [[[7, 'Palquin'], [9, '']]]);

    let start = nowMs();
    check('the paste into a window that comes forward is typed', await call('Paste', 3), [true]);
    check('after it came forward', display.focus_window?.id, editor.id);
    check('activated at the display\'s time', editor.activations, [ROUNDTRIP_TIME]);
    check('Ctrl+V on a virtual keyboard', [devices, keys], [[Clutter.InputDeviceType.KEYBOARD_DEVICE], CTRL_V]);
    if (nowMs() - start > 400)
        fail(`the paste took ${nowMs() - start} ms for a window that came in 30`);
    check('waiting leaves no handler on the display', display.connections(), watching);

    keys.length = 0;
    check('into the window in front, at once', await call('Paste', 3), [true]);
    check('without activating it again', [editor.activations.length, keys], [1, CTRL_V]);

    keys.length = 0;
    start = nowMs();
    check('a window that never comes forward gets no paste', await call('Paste', 5), [false]);
    const took = nowMs() - start;
    if (took >= 480 && took < 1500)
        pass(`the paste gave up at its bound (${Math.round(took)} ms)`);
    else
        fail(`the paste gave up after ${Math.round(took)} ms`);
    check('and nothing was typed', keys, []);
    check('the wait left no handler', display.connections(), watching);

    // A key another keyboard holds: the paste waits for it to go up.
    display.focus(editor);
    keys.length = 0;
    modifiers = Clutter.ModifierType.SHIFT_MASK;
    sleep(100).then(() => (modifiers = 0));
    check('Shift let go within the bound: typed', await call('Paste', 3), [true]);
    check('only after it went up', keys, CTRL_V);
    keys.length = 0;
    modifiers = Clutter.ModifierType.CONTROL_MASK | Clutter.ModifierType.MOD2_MASK;
    check('Ctrl held throughout: not typed', await call('Paste', 3), [false]);
    check('nothing typed with Ctrl held', keys, []);
    modifiers = Clutter.ModifierType.MOD2_MASK;  // Num Lock is no held key
    check('with Num Lock on: typed', await call('Paste', 3), [true]);
    modifiers = 0;

    for (const [what, method, args] of [
        ['no paste into the caller\'s own window', 'Paste', [7]],
        ['no paste into window 0', 'Paste', [0]],
        ['no paste into a window that is not there', 'Paste', [12345]],
        ['no other program\'s window kept above', 'MakeAbove', [3]],
        ['no other program\'s window let go', 'UnmakeAbove', [3]],
        ['no other program\'s window moved', 'MoveFrame', [3, 1, 1]],
        ['no window moved that is not there', 'MoveFrame', [12345, 1, 1]],
    ])
        check(what, await call(method, ...args), {error: NO_SUCH_WINDOW});
    check('another program\'s window untouched', [editor.above, editor.moves], [false, []]);

    check('keep the own window above', [await call('MakeAbove', 7), own.above], [[], true]);
    check('and let it go', [await call('UnmakeAbove', 7), own.above], [[], false]);
    check('move the own window\'s frame, as the user\'s move',
        [await call('MoveFrame', 7, 10, -20), own.moves], [[], [[true, 10, -20]]]);

    // Disabled while a paste waits: the caller is answered at once.
    const pending = call('Paste', 5);
    await sleep(50);
    start = nowMs();
    extension.disable();
    check('a paste waiting when the extension stops is answered no', await pending, [false]);
    if (nowMs() - start > 300)
        fail(`the waiting paste was answered ${nowMs() - start} ms after the stop`);
    check('disabled, the extension lets its name go', await waitForName(false), true);
    check('and leaves no handler on the display', display.connections(), 0);

    // Who is answered: read at each enable, as the shell enables again after
    // the screen was locked.
    keys.length = 0;
    const methods = [['RecentWindow'], ['OwnWindows'], ['Paste', 3], ['MakeAbove', 7],
        ['UnmakeAbove', 7], ['MoveFrame', 7, 0, 0]];
    for (const [what, program] of [
        ['another program', '/bin/sh\n'],
        ['a path that is not absolute', 'gjs\n'],
        ['no program at all', null],
    ]) {
        const file = Gio.File.new_for_path(programFile);
        if (program === null)
            file.delete(null);
        else
            file.replace_contents(new TextEncoder().encode(program), null, false, Gio.FileCreateFlags.NONE, null);
        extension.enable();
        await waitForName(true);
        const answers = [];
        for (const [method, ...args] of methods)
            answers.push(await call(method, ...args));
        check(`named ${what}, the extension refuses every call`, answers, methods.map(() => ({error: ACCESS_DENIED})));
        extension.disable();
        await waitForName(false);
    }
    check('refused calls touch nothing', [own.above, own.moves.length, keys.length], [false, 1, 0]);

    GLib.file_set_contents(programFile, ourProgram);
    extension.enable();
    await waitForName(true);
    check('enabled again for the program, it answers', await call('RecentWindow'), [3]);
    extension.disable();
}

const loop = new GLib.MainLoop(null, false);
load().then(checks).catch(e => fail(`${e}\n${e.stack}`)).finally(() => loop.quit());
loop.run();
if (failures) {
    printerr(`${failures} failure(s) in the build for GNOME ${build}`);
    imports.system.exit(1);
}
print(`all checks of the build for GNOME ${build} passed`);
