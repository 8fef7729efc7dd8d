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
    // The text of the remote manifest or links list, fetched by the shell (no
    // other address is answered).
    fetchDocument(url: string): Promise<string>;
    // Stores a downloaded body; the shell removes the body whatever the result.
    writeBinaryFile(path: string, body: DownloadedBody): Promise<void>;
    // The update is over: bodies that were never stored are removed.
    discardDownloads(): Promise<void>;
    runCommand(name: string, args?: string[]): Promise<void>;
    messageBox(title: string, text: string, kind: MessageKind): Promise<void>;
    pickFolder(options: FolderPickerOptions): Promise<string | null>;
    openUrl(url: string): Promise<void>;
}

// `detail` is the shell's own words, fit to show; the message adds the
// operation's name for logs.
export class BridgeError extends Error {
    constructor(
        readonly op: string,
        readonly detail: string,
    ) {
        super(`${op}: ${detail}`);
        this.name = 'BridgeError';
    }
}

// What a failure says to the player: never an operation's name.
export function failureText(error: unknown): string {
    if (error instanceof BridgeError) return error.detail;
    if (error instanceof Error) return error.message;
    return String(error);
}
