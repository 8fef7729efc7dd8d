// Shared set-up for the flow tests: a program folder, remote files and a
// launcher wired to the in-memory bridge.

import { createTestBridge, type RemoteFile, type TestBridgeOptions } from '../../src/bridge/testBridge';
import { Launcher, type LauncherOptions } from '../../src/core/launcher';

export const REMOTES = {
    release: 'https://dl.test/releases/latest',
    manifest: 'https://dl.test/mrvn-emberfall.json',
    links: 'https://dl.test/links.json',
};

export const ARCHIVE_URL = `${REMOTES.release}/mrvndata.mpq`;
export const LEAGUE_URL = `${REMOTES.release}/crafting-league-mrvndata.mpq`;
export const PLUGIN_URL = `${REMOTES.release}/BH.dll`;

export const manifest = (version: string) => ({
    version,
    date: '2026-12-01',
    latestPatchNotes: `https://notes.test/${version}`,
});

export const LINKS = {
    sublinks: [
        { title: 'Discord', url: 'https://chat.test/x' },
        { title: 'Wiki', url: 'https://wiki.test' },
    ],
};

export function remoteFiles(version: string): Record<string, RemoteFile> {
    return {
        [ARCHIVE_URL]: { body: 'MPQ\x1Astandard archive' },
        [LEAGUE_URL]: { body: 'MPQ\x1Aleague archive' },
        [PLUGIN_URL]: { body: 'MZ plug-in' },
        [REMOTES.manifest]: { body: JSON.stringify(manifest(version)) },
    };
}

export const FULL_FOLDER = (version: string) => ({
    'PlugY.exe': 'starter',
    'mrvndata.mpq': 'old archive',
    'BH.dll': 'old plug-in',
    'mrvn-emberfall.json': JSON.stringify(manifest(version)),
    'mrvn-emberfall-launcher.json': '{"craftingLeague":false}',
    'mrvn-emberfall-installed.json': '{"craftingLeague":false}',
});

// A value that arrives when the test says so.
export function later<T>() {
    let resolve!: (v: T) => void;
    let reject!: (e: unknown) => void;
    const promise = new Promise<T>((res, rej) => {
        resolve = res;
        reject = rej;
    });
    return { promise, resolve, reject };
}

export interface Setup {
    remoteVersion?: string | null; // null: the manifest cannot be fetched
    links?: unknown;
    bridge?: TestBridgeOptions;
    fetchRemote?: (url: string) => Promise<unknown>;
    // Play rests for no time unless a test says otherwise.
    launcher?: LauncherOptions;
    // The shell's line about its remote configuration.
    configNotice?: string;
}

// The manifest and the links list come through the bridge, as the shell
// fetches them; `fetchRemote` gives their values.
export function setUp(options: Setup = {}) {
    const version = options.remoteVersion === undefined ? '2.0' : options.remoteVersion;
    const fetchRemote =
        options.fetchRemote ??
        (async (url: string) => {
            if (url === REMOTES.manifest && version !== null) return manifest(version);
            if (url === REMOTES.links && options.links !== undefined) return options.links;
            throw new Error('offline');
        });
    const bridge = createTestBridge({
        remotes: remoteFiles(version ?? '2.0'),
        documents: [REMOTES.manifest, REMOTES.links],
        fetchDocument: async (url) => JSON.stringify(await fetchRemote(url)),
        ...options.bridge,
    });
    const launcher = new Launcher(
        bridge,
        { ...REMOTES, notice: options.configNotice },
        { playPauseMs: 0, ...options.launcher },
    );
    return { bridge, launcher };
}
