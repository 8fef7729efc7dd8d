// The native operations the page may use. The shell answers them; tests use
// an in-memory stand-in with the same behaviour.

export type MessageKind = 'error' | 'warning' | 'info';

// A downloaded body stays on the native side; the page only holds its token
// and hands it to writeBinaryFile.
export interface DownloadedBody {
  readonly body: string;
  readonly size: number;
}

export interface FolderPickerOptions {
  directory: true;
  multiple: false;
  defaultPath: string;
}

export interface Bridge {
  version(): Promise<string>;
  resourceDir(): Promise<string>;
  exists(path: string): Promise<boolean>;
  readTextFile(path: string): Promise<string>;
  writeTextFile(path: string, contents: string): Promise<void>;
  httpGet(url: string): Promise<DownloadedBody>;
  writeBinaryFile(path: string, body: DownloadedBody): Promise<void>;
  runCommand(name: string, args?: string[]): Promise<void>;
  messageBox(title: string, text: string, kind: MessageKind): Promise<void>;
  pickFolder(options: FolderPickerOptions): Promise<string | null>;
  openUrl(url: string): Promise<void>;
}

export class BridgeError extends Error {
  constructor(
    readonly op: string,
    message: string,
  ) {
    super(`${op}: ${message}`);
    this.name = 'BridgeError';
  }
}
