// An in-memory stand-in for the shell, for the flow tests and the browser
// tests. It keeps the shell's rules: files only inside the program folder,
// the one command "PlugY" without arguments, failed downloads store nothing.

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
  // Replaces `remotes`, e.g. with a real fetch in the browser tests.
  fetchRemote?: (url: string) => Promise<RemoteFile>;
  // Awaited before each download, to hold an update in the middle.
  beforeDownload?: (url: string) => Promise<void>;
  folderChoice?: string | null;
  // File names whose reads fail although they exist.
  unreadable?: string[];
}

export interface TestBridge extends Bridge {
  readonly files: Map<string, FileBody>;
  readonly downloads: string[];
  readonly writes: string[];
  readonly messages: { title: string; text: string; kind: MessageKind }[];
  readonly commands: { name: string; args: string[] }[];
  readonly opened: string[];
  readonly pickerStarts: string[];
  text(name: string): string | undefined;
}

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
  let nextBody = 1;

  const bridge: TestBridge = {
    files,
    downloads: [],
    writes: [],
    messages: [],
    commands: [],
    opened: [],
    pickerStarts: [],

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
      const name = inside('writeTextFile', path);
      files.set(name, contents);
      unreadable.delete(name);
      bridge.writes.push(name);
    },
    async httpGet(url) {
      bridge.downloads.push(url);
      await options.beforeDownload?.(url);
      const remote = options.fetchRemote
        ? await options.fetchRemote(url)
        : (options.remotes?.[url] ?? { status: 404, body: '' });
      const status = remote.status ?? 200;
      if (status < 200 || status > 299) throw new BridgeError('httpGet', `HTTP ${status}`);
      const bytes = typeof remote.body === 'string' ? new TextEncoder().encode(remote.body) : remote.body;
      const token = `body-${nextBody++}`;
      bodies.set(token, bytes);
      return { body: token, size: bytes.length };
    },
    async writeBinaryFile(path, body: DownloadedBody) {
      const name = inside('writeBinaryFile', path);
      const bytes = bodies.get(body.body);
      if (!bytes) throw new BridgeError('writeBinaryFile', 'unknown download body');
      bodies.delete(body.body);
      files.set(name, bytes);
      unreadable.delete(name);
      bridge.writes.push(name);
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
      if (!/^https?:\/\//i.test(url)) throw new BridgeError('openUrl', 'only http and https addresses can be opened');
      bridge.opened.push(url);
    },
  };

  function inside(op: string, path: string): string {
    const p = normalise(path);
    if (!p.startsWith(root + '/')) throw new BridgeError(op, 'path outside the program folder');
    const name = p.slice(root.length + 1);
    if (name === '' || name.split('/').some((part) => part === '..' || part === '.' || part === ''))
      throw new BridgeError(op, 'path outside the program folder');
    return name;
  }

  return bridge;
}
