// GNOME Shell 43's imports.misc.extensionUtils as far as the extension uses
// it: the extension being loaded, which the test sets up as the shell would.
/* exported getCurrentExtension */
function getCurrentExtension() {
    return globalThis.palquinTestExtension;
}
