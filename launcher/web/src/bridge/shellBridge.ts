// The adapter for the real shell: each call is one JSON request through the
// web view's message handler, answered by one JSON reply.

import { BridgeError, type Bridge, type DownloadedBody, type FailureCode, type StartedCommand } from './Bridge';

interface ShellHandler {
    postMessage(message: string): Promise<unknown>;
}

interface Reply {
    id: number;
    ok: boolean;
    value?: unknown;
    error?: string;
    code?: FailureCode;
}

export function findShellHandler(): ShellHandler | undefined {
    const w = window as unknown as { webkit?: { messageHandlers?: { mrvn?: ShellHandler } } };
    return w.webkit?.messageHandlers?.mrvn;
}

export function createShellBridge(handler: ShellHandler): Bridge {
    let nextId = 1;
    async function call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
        const id = nextId++;
        const raw = await handler.postMessage(JSON.stringify({ id, op, args }));
        let reply: Reply;
        try {
            reply = JSON.parse(String(raw)) as Reply;
        } catch {
            throw new BridgeError(op, 'unreadable reply');
        }
        if (reply.id !== id) throw new BridgeError(op, 'reply to another request');
        if (!reply.ok) throw new BridgeError(op, reply.error ?? 'failed', reply.code);
        return reply.value as T;
    }

    return {
        version: () => call<string>('version'),
        resourceDir: () => call<string>('resourceDir'),
        exists: (path) => call<boolean>('exists', { path }),
        readTextFile: (path) => call<string>('readTextFile', { path }),
        writeTextFile: async (path, contents) => {
            await call('writeTextFile', { path, contents });
        },
        httpGet: (url) => call<DownloadedBody>('httpGet', { url }),
        fetchDocument: async (url) => {
            const text = await call<unknown>('fetchDocument', { url });
            if (typeof text !== 'string') throw new BridgeError('fetchDocument', 'unreadable reply');
            return text;
        },
        storeDownloads: async (files) => {
            await call('storeDownloads', { files: files.map(({ path, body }) => ({ path, body: body.body })) });
        },
        discardDownloads: async () => {
            await call('discardDownloads');
        },
        runCommand: async (name, args = []) => {
            const value = await call<{ watch?: unknown } | null>('runCommand', { name, args });
            return typeof value?.watch === 'string' ? { watch: value.watch } : {};
        },
        watchCommand: async (watch) => {
            await call('watchCommand', { watch });
        },
        messageBox: async (title, text, kind) => {
            await call('messageBox', { title, text, kind });
        },
        pickFolder: (options) => call<string | null>('pickFolder', { ...options }),
        openUrl: async (url) => {
            await call('openUrl', { url });
        },
        log: async (text) => {
            await call('log', { text });
        },
    };
}
