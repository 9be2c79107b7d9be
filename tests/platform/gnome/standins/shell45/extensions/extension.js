// GNOME Shell 45's resource:///org/gnome/shell/extensions/extension.js as far
// as the extension uses it: the base class, made from the metadata.
export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
    }

    get uuid() {
        return this.metadata.uuid;
    }

    get dir() {
        return this.metadata.dir;
    }

    get path() {
        return this.metadata.path;
    }
}
