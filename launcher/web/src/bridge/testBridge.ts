// An in-memory stand-in for the shell, for the flow tests and the browser
// tests. It keeps the shell's rules: files only inside the program folder,
// writes only to the files the page writes, the one command "PlugY" without
// arguments, failed downloads store nothing, a body that cannot be the file
// it is stored as is refused, documents only from the two configured
// addresses.

import { BridgeError, type Bridge, type MessageKind, type StartedCommand, type StoredDownload } from './Bridge';

export type FileBody = string | Uint8Array;

export interface RemoteFile {
    status?: number;
    body: FileBody;
}

export interface TestBridgeOptions {
    // As the shell reports it, possibly with the "\\?\" prefix.
    resourceDir?: string;
    version?: string;
    // By file name inside the program folder.
    files?: Record<string, FileBody>;
    // Remote files by address; an address not listed answers 404.
    remotes?: Record<string, RemoteFile>;
    // Replaces `remotes`, e.g. with a fetch outside the page in the browser
    // tests, as the shell fetches.
    fetchRemote?: (url: string) => Promise<RemoteFile>;
    // The addresses fetchDocument answers (the shell's manifest and links
    // list); none when not given. Their text comes from `fetchDocument` when
    // given, else as downloads come.
    documents?: string[];
    fetchDocument?: (url: string) => Promise<string>;
    // Awaited before each download, to hold an update in the middle.
    beforeDownload?: (url: string) => Promise<void>;
    folderChoice?: string | null;
    // File names whose reads fail although they exist.
    unreadable?: string[];
    // File names the shell refuses to touch at all, as it refuses a link that
    // leads out of the folder (with the shell's words).
    refused?: string[];
    // The folder cannot be written to: writes and downloads fail as the
    // shell's do.
    readOnly?: boolean;
    // No web browser can be started for a link.
    noBrowser?: boolean;
    // Each start is watched on: the outcome of its watch, an error text when
    // the program ended with one.
    programEnds?: () => Promise<string | null>;
}

export interface TestBridge extends Bridge {
    readonly files: Map<string, FileBody>;
    readonly downloads: string[];
    readonly documentsFetched: string[];
    readonly writes: string[];
    readonly messages: { title: string; text: string; kind: MessageKind }[];
    readonly commands: { name: string; args: string[] }[];
    readonly opened: string[];
    readonly pickerStarts: string[];
    // The lines written to the launcher's output.
    readonly logged: string[];
    // The names of `refused`; a test may change it.
    readonly refused: Set<string>;
    // Downloaded bodies not stored (nor discarded) yet.
    pendingBodies(): number;
    text(name: string): string | undefined;
}

const TEXT_FILES_WRITTEN = ['Morvane.json', 'mrvn-emberfall-launcher.json', 'mrvn-emberfall-installed.json'];
const DOWNLOADS_STORED = ['mrvndata.mpq', 'BH.dll', 'mrvn-emberfall.json'];

// The shell's words for a status that is not a success.
export function serverErrorText(status: number): string {
    const number = ` (error ${status})`;
    if (status === 404) return 'the server answered with error 404 (not found)';
    if (status === 401 || status === 403)
        return `the server refused to give the file${number}; if it keeps refusing, please tell the pack's makers`;
    if (status === 407)
        return `a proxy on this network asks for a login${number}; log in to the proxy, or use another network`;
    if (status === 429)
        return `the server is busy with too many downloads${number}; wait a few minutes, then press Play`;
    if (status >= 500 && status <= 599)
        return `the server has a problem of its own${number}; try again later, and if it lasts, please tell the pack's makers`;
    return `the server answered with error ${status}`;
}

// The shell's words for a link it does not open.
export function notAWebAddressText(url: string): string {
    const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(url)?.[1].toLowerCase() ?? '';
    const mend = "the link is the pack's to mend, so please tell the pack's makers";
    if (scheme === 'mailto') return `it is an e-mail address, which the launcher does not open; ${mend}`;
    if (scheme && scheme !== 'http' && scheme !== 'https' && scheme.length <= 16)
        return `it begins with ${scheme}: where a web address begins with http:// or https://; ${mend}`;
    return `it is not a web address (http:// or https://); ${mend}`;
}

// The shell's words for a folder the player may not write to.
export const readOnlyFolderText =
    'the game folder is read-only for you, so the launcher cannot store files in it; allow writing to the folder, or install the game in a folder of your own';

export const noBrowserText = 'no web browser could be started for it; is a default web browser set?';

// What each stored download must be, in the shell's words.
const startsWith = (b: Uint8Array, prefix: string) =>
    b.length >= prefix.length && [...prefix].every((c, i) => b[i] === c.charCodeAt(0));
const little = (b: Uint8Array, at: number, size: number) => {
    let value = 0;
    for (let i = size - 1; i >= 0; i--) value = value * 256 + b[at + i];
    return value;
};
// What a Windows library is built for when its headers say; null for 32-bit
// x86 or headers that cannot be read.
function foreignLibrary(b: Uint8Array): string | null {
    if (b.length < 0x40) return null;
    const pe = little(b, 0x3c, 4);
    if (pe > b.length - 6 || !startsWith(b.subarray(pe), 'PE\0\0')) return null;
    const machine = little(b, pe + 4, 2);
    if (machine === 0x014c) return null;
    if (machine === 0x8664) return 'a 64-bit Windows library';
    if (machine === 0xaa64 || machine === 0x01c4) return 'a Windows library for ARM computers';
    return 'a Windows library for another kind of computer';
}
const SIGNATURES: [string, string][] = [
    ['PK\x03\x04', 'a ZIP archive'],
    ['Rar!', 'a RAR archive'],
    ['7z\xbc\xaf', 'a 7-Zip archive'],
    ['\x1f\x8b', 'a gzip-compressed file'],
    ['MZ', 'a Windows program'],
    ['\x7fELF', 'a Linux program'],
    ['%PDF', 'a PDF document'],
    ['<?xml', 'an XML document'],
];
function isWebPage(b: Uint8Array): boolean {
    const text = new TextDecoder().decode(b.subarray(0, 4096)).replace(/^\uFEFF/, '');
    const head = text.replace(/^[ \t\r\n]+/, '');
    return head.startsWith('<') && /<(!doctype html|html|head|body|title|meta|form|script)/i.test(head);
}
// Null: the manifest as the page reads it; true: JSON of another shape;
// false: not JSON at all.
function manifestProblem(b: Uint8Array): boolean | null {
    let value: unknown;
    try {
        const text = new TextDecoder().decode(b);
        value = JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
    } catch {
        return false;
    }
    const ok =
        typeof value === 'object' &&
        value !== null &&
        !Array.isArray(value) &&
        typeof (value as { version?: unknown }).version === 'string';
    return ok ? null : true;
}
const KINDS: Record<string, { what: string; kind: 'archive' | 'library' | 'manifest' }> = {
    'mrvndata.mpq': { what: 'the game archive', kind: 'archive' },
    'BH.dll': { what: 'the item-display plug-in', kind: 'library' },
    'mrvn-emberfall.json': { what: 'the release information', kind: 'manifest' },
};
const MAX_MANIFEST = 64 * 1024;

// The shell's words for a body that cannot be the file `name`, or null.
export function notTheFileText(name: string, bytes: Uint8Array): string | null {
    const known = KINDS[name];
    if (!known) return null;
    const file = `${known.what} (${name})`;
    const tell = "; please tell the pack's makers";
    if (bytes.length === 0) return `the server sent an empty file instead of ${file}${tell}`;
    if (isWebPage(bytes)) return `the server sent a web page instead of ${file}; is a Wi-Fi login page in the way?`;
    const kind = SIGNATURES.find(([sig]) => startsWith(bytes, sig))?.[1];
    const wrong = `${kind ? `the server sent ${kind} instead of` : 'the server sent something that is not'} ${file}${tell}`;
    switch (known.kind) {
        case 'archive':
            return startsWith(bytes, 'MPQ\x1a') || startsWith(bytes, 'MPQ\x1b') ? null : wrong;
        case 'library': {
            if (!startsWith(bytes, 'MZ')) return wrong;
            const foreign = foreignLibrary(bytes);
            return foreign ? `the server sent ${foreign} instead of ${file}${tell}` : null;
        }
        case 'manifest': {
            if (bytes.length > MAX_MANIFEST)
                return `the server sent something that is not ${file}: it is far too large`;
            const problem = manifestProblem(bytes);
            if (problem === null) return null;
            return problem ? `the release information on the server (${name}) is damaged${tell}` : wrong;
        }
    }
}

// The shell's words for a name in the folder that is a link leading out of it.
export const refusedText = (name: string) =>
    `${name} in the launcher's folder is a link to a place outside it, which the launcher does not use`;

export const DEFAULT_TEST_FOLDER = '\\\\?\\C:\\Games\\Emberfall';

function normalise(path: string): string {
    let p = path.replace(/\\/g, '/');
    if (p.startsWith('//?/')) p = p.slice(4);
    return p;
}

export function createTestBridge(options: TestBridgeOptions = {}): TestBridge {
    const reported = options.resourceDir ?? DEFAULT_TEST_FOLDER;
    const root = normalise(reported).replace(/\/+$/, '');
    const files = new Map<string, FileBody>(Object.entries(options.files ?? {}));
    const bodies = new Map<string, Uint8Array>();
    const unreadable = new Set(options.unreadable ?? []);
    const refused = new Set(options.refused ?? []);
    const watches = new Map<string, Promise<string | null>>();
    let nextBody = 1;

    const bridge: TestBridge = {
        files,
        downloads: [],
        documentsFetched: [],
        writes: [],
        messages: [],
        commands: [],
        opened: [],
        pickerStarts: [],
        logged: [],
        refused,

        pendingBodies() {
            return bodies.size;
        },

        text(name) {
            const body = files.get(name);
            return body === undefined ? undefined : typeof body === 'string' ? body : new TextDecoder().decode(body);
        },

        async version() {
            return options.version ?? '1.1.2';
        },
        async resourceDir() {
            return reported;
        },
        async exists(path) {
            return files.has(inside('exists', path));
        },
        async readTextFile(path) {
            const name = inside('readTextFile', path);
            const body = files.get(name);
            if (body === undefined || unreadable.has(name)) throw new BridgeError('readTextFile', `${name} not found`);
            return typeof body === 'string' ? body : new TextDecoder().decode(body);
        },
        async writeTextFile(path, contents) {
            const name = writable('writeTextFile', path, TEXT_FILES_WRITTEN);
            if (options.readOnly) throw new BridgeError('writeTextFile', readOnlyFolderText);
            files.set(name, contents);
            unreadable.delete(name);
            bridge.writes.push(name);
        },
        async httpGet(url) {
            bridge.downloads.push(url);
            await options.beforeDownload?.(url);
            // The shell makes the body's file before it connects.
            if (options.readOnly) throw new BridgeError('httpGet', readOnlyFolderText);
            const bytes = await fetchBytes('httpGet', url);
            const token = `body-${nextBody++}`;
            bodies.set(token, bytes);
            return { body: token, size: bytes.length };
        },
        async fetchDocument(url) {
            if (!(options.documents ?? []).includes(url))
                throw new BridgeError('fetchDocument', 'address is neither the manifest nor the links list');
            bridge.documentsFetched.push(url);
            if (options.fetchDocument) return options.fetchDocument(url);
            return new TextDecoder().decode(await fetchBytes('fetchDocument', url));
        },
        async storeDownloads(stored: StoredDownload[]) {
            // The bodies are claimed before the targets are checked, as the
            // shell does; every body is checked before the first file is
            // replaced.
            const claimed = stored.map(({ body }) => {
                const bytes = bodies.get(body.body);
                bodies.delete(body.body);
                return bytes;
            });
            const names = stored.map(({ path }) => writable('storeDownloads', path, DOWNLOADS_STORED));
            if (new Set(names).size !== names.length) throw new BridgeError('storeDownloads', 'a file is named twice');
            const checked = claimed.map((bytes, i) => {
                if (!bytes) throw new BridgeError('storeDownloads', 'unknown download body');
                const wrong = notTheFileText(names[i], bytes);
                if (wrong) throw new BridgeError('storeDownloads', wrong, 'not-the-file');
                return bytes;
            });
            names.forEach((name, i) => {
                files.set(name, checked[i]);
                unreadable.delete(name);
                bridge.writes.push(name);
            });
        },
        async discardDownloads() {
            bodies.clear();
        },
        async runCommand(name, args = []): Promise<StartedCommand> {
            if (name !== 'PlugY') throw new BridgeError('runCommand', `command "${name}" is not allowed`);
            if (args.length > 0) throw new BridgeError('runCommand', `command "${name}" takes no arguments`);
            if (!files.has('PlugY.exe')) throw new BridgeError('runCommand', 'PlugY.exe not found');
            bridge.commands.push({ name, args });
            if (!options.programEnds) return {};
            const watch = `watch-${bridge.commands.length}`;
            watches.set(watch, options.programEnds());
            return { watch };
        },
        async watchCommand(watch) {
            const outcome = watches.get(watch);
            watches.delete(watch);
            if (!outcome) throw new BridgeError('watchCommand', 'no such started program');
            const failure = await outcome;
            if (failure) throw new BridgeError('watchCommand', failure, 'stopped');
        },
        async messageBox(title, text, kind) {
            bridge.messages.push({ title, text, kind });
        },
        async pickFolder(opts) {
            bridge.pickerStarts.push(opts.defaultPath);
            return options.folderChoice ?? null;
        },
        async openUrl(url) {
            if (!/^https?:\/\//i.test(url)) throw new BridgeError('openUrl', notAWebAddressText(url));
            if (options.noBrowser) throw new BridgeError('openUrl', noBrowserText);
            bridge.opened.push(url);
        },
        async log(text) {
            bridge.logged.push(text);
        },
    };

    async function fetchBytes(op: string, url: string): Promise<Uint8Array> {
        const remote = options.fetchRemote
            ? await options.fetchRemote(url)
            : (options.remotes?.[url] ?? { status: 404, body: '' });
        const status = remote.status ?? 200;
        if (status < 200 || status > 299) throw new BridgeError(op, serverErrorText(status));
        return typeof remote.body === 'string' ? new TextEncoder().encode(remote.body) : remote.body;
    }

    function inside(op: string, path: string): string {
        const p = normalise(path);
        if (!p.startsWith(root + '/')) throw new BridgeError(op, 'path outside the program folder');
        const name = p.slice(root.length + 1);
        if (name === '' || name.split('/').some((part) => part === '..' || part === '.' || part === ''))
            throw new BridgeError(op, 'path outside the program folder');
        if (refused.has(name)) throw new BridgeError(op, refusedText(name));
        return name;
    }

    function writable(op: string, path: string, allowed: string[]): string {
        const name = inside(op, path);
        if (!allowed.includes(name)) throw new BridgeError(op, `"${name}" is not a file the launcher writes`);
        return name;
    }

    return bridge;
}
