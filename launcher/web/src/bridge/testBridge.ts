// An in-memory stand-in for the shell, for the flow tests and the browser
// tests. It keeps the shell's rules: files only inside the program folder,
// writes only to the files the page writes, the one command "PlugY" without
// arguments, failed downloads store nothing, documents only from the two
// configured addresses.

import { BridgeError, type Bridge, type DownloadedBody, type MessageKind } from './Bridge';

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
    // The names of `refused`; a test may change it.
    readonly refused: Set<string>;
    // Downloaded bodies not stored (nor discarded) yet.
    pendingBodies(): number;
    text(name: string): string | undefined;
}

const TEXT_FILES_WRITTEN = ['Morvane.json', 'mrvn-emberfall-launcher.json'];
const DOWNLOADS_STORED = ['mrvndata.mpq', 'BH.dll', 'mrvn-emberfall.json'];

// The shell's words for a status that is not a success.
export const serverErrorText = (status: number) =>
    `the server answered with error ${status}${status === 404 ? ' (not found)' : ''}`;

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
            files.set(name, contents);
            unreadable.delete(name);
            bridge.writes.push(name);
        },
        async httpGet(url) {
            bridge.downloads.push(url);
            await options.beforeDownload?.(url);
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
        async writeBinaryFile(path, body: DownloadedBody) {
            // The body is claimed before the target is checked, as the shell does.
            const bytes = bodies.get(body.body);
            bodies.delete(body.body);
            const name = writable('writeBinaryFile', path, DOWNLOADS_STORED);
            if (!bytes) throw new BridgeError('writeBinaryFile', 'unknown download body');
            files.set(name, bytes);
            unreadable.delete(name);
            bridge.writes.push(name);
        },
        async discardDownloads() {
            bodies.clear();
        },
        async runCommand(name, args = []) {
            if (name !== 'PlugY') throw new BridgeError('runCommand', `command "${name}" is not allowed`);
            if (args.length > 0) throw new BridgeError('runCommand', `command "${name}" takes no arguments`);
            if (!files.has('PlugY.exe')) throw new BridgeError('runCommand', 'PlugY.exe not found');
            bridge.commands.push({ name, args });
        },
        async messageBox(title, text, kind) {
            bridge.messages.push({ title, text, kind });
        },
        async pickFolder(opts) {
            bridge.pickerStarts.push(opts.defaultPath);
            return options.folderChoice ?? null;
        },
        async openUrl(url) {
            if (!/^https?:\/\//i.test(url))
                throw new BridgeError('openUrl', 'only http and https addresses can be opened');
            bridge.opened.push(url);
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
