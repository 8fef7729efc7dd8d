// The native operations the page may use. The shell answers them; tests use
// an in-memory stand-in with the same behaviour.

export type MessageKind = 'error' | 'warning' | 'info';

// A downloaded body stays on the native side; the page only holds its token
// and hands it to storeDownloads.
export interface DownloadedBody {
    readonly body: string;
    readonly size: number;
}

export interface StoredDownload {
    readonly path: string;
    readonly body: DownloadedBody;
}

// A started program: `watch` names its watch when it is watched on after the
// start was answered.
export interface StartedCommand {
    readonly watch?: string;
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
    // Stores the downloaded bodies of one update, each in place of its file,
    // all or none: when one cannot be its file or cannot be stored, every
    // file keeps its old bytes. The shell removes the bodies whatever the
    // result.
    storeDownloads(files: StoredDownload[]): Promise<void>;
    // The update is over: bodies that were never stored are removed.
    discardDownloads(): Promise<void>;
    runCommand(name: string, args?: string[]): Promise<StartedCommand>;
    // Settles when the watch of a start is over; fails (code "stopped") when
    // the program ended with an error within it.
    watchCommand(watch: string): Promise<void>;
    messageBox(title: string, text: string, kind: MessageKind): Promise<void>;
    pickFolder(options: FolderPickerOptions): Promise<string | null>;
    openUrl(url: string): Promise<void>;
    // One line on the launcher's output, for the developer.
    log(text: string): Promise<void>;
}

// The failure codes the shell gives besides its words.
export type FailureCode = 'not-the-file' | 'stopped';

// `detail` is the shell's own words, fit to show; the message adds the
// operation's name for logs.
export class BridgeError extends Error {
    constructor(
        readonly op: string,
        readonly detail: string,
        readonly code?: FailureCode,
    ) {
        super(`${op}: ${detail}`);
        this.name = 'BridgeError';
    }
}

// The whole failure, operation included, on the launcher's output.
export function logFailure(bridge: Bridge, error: unknown): void {
    bridge.log(error instanceof Error ? error.message : String(error)).catch(() => undefined);
}

// Told by its shape, not its class: a stand-in bridge bundled apart from the
// page (the browser tests) has a class of its own.
function asBridgeError(error: unknown): BridgeError | null {
    if (error instanceof BridgeError) return error;
    if (!(error instanceof Error) || error.name !== 'BridgeError') return null;
    return typeof (error as { detail?: unknown }).detail === 'string' ? (error as BridgeError) : null;
}

// What a failure says to the player: never an operation's name.
export function failureText(error: unknown): string {
    const bridgeError = asBridgeError(error);
    if (bridgeError) return bridgeError.detail;
    if (error instanceof Error) return error.message;
    return String(error);
}

export const failureCode = (error: unknown): FailureCode | undefined => asBridgeError(error)?.code;
