import { describe, expect, it, vi } from 'vitest';

import { BridgeError, failureText } from '../../src/bridge/Bridge';
import { refusedText, serverErrorText, type TestBridge } from '../../src/bridge/testBridge';
import {
    Launcher,
    archiveMissingNotice,
    checkFailedNotice,
    downloadFailedNotice,
    playFailedNotice,
    startFailedNotice,
    gameStoppedNotice,
    notTheFileNotice,
    storeFailedNotice,
    unreadableLinksNotice,
    unreadableReleaseNotice,
    type DocumentFault,
} from '../../src/core/launcher';
import { MAX_DOCUMENT, MAX_LINKS } from '../../src/core/model';
import { GameSettingsNotSaved, SettingsDialogModel, saveFailedText } from '../../src/core/settingsDialog';
import {
    ARCHIVE_URL,
    FULL_FOLDER,
    LEAGUE_URL,
    LINKS,
    PLUGIN_URL,
    REMOTES,
    later,
    manifest,
    remoteFiles,
    setUp,
} from './fixtures';

const UPDATE = [ARCHIVE_URL, PLUGIN_URL, REMOTES.manifest];

describe('start-up', () => {
    it('on a first start with only PlugY, creates the settings file and updates at once', async () => {
        const manifestArrives = later<unknown>();
        const { bridge, launcher } = setUp({
            bridge: { files: { 'PlugY.exe': 'starter' } },
            fetchRemote: (url) =>
                url === REMOTES.manifest ? manifestArrives.promise : Promise.reject(new Error('offline')),
        });

        // The first start-up does not wait for the remote manifest.
        await launcher.startup();
        expect(bridge.text('mrvn-emberfall-launcher.json')).toBe('{"craftingLeague":false}');
        expect(bridge.downloads).toEqual(UPDATE);
        expect(bridge.text('mrvndata.mpq')).toBe('MPQ\x1Astandard archive');
        expect(bridge.text('BH.dll')).toBe('MZ plug-in');
        expect(JSON.parse(bridge.text('mrvn-emberfall.json')!)).toEqual(manifest('2.0'));
        expect(launcher.state.version).toBe('1.1.2');
        expect(launcher.state.updating).toBe(false);
        // The manifest was stored last, and the record of the archive's
        // league after the store (there was none to withdraw before it).
        expect(bridge.writes.slice(-4)).toEqual([
            'mrvndata.mpq',
            'BH.dll',
            'mrvn-emberfall.json',
            'mrvn-emberfall-installed.json',
        ]);
        expect(bridge.text('mrvn-emberfall-installed.json')).toBe('{"craftingLeague":false}');
    });

    it('downloads nothing when the local manifest has the remote version', async () => {
        const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') }, links: LINKS });
        await launcher.start();
        expect(bridge.downloads).toEqual([]);
        expect(launcher.state.localManifest?.version).toBe('2.0');
        expect(launcher.state.remoteManifest).toEqual(manifest('2.0'));
        expect(launcher.state.links).toEqual(LINKS.sublinks);

        await launcher.play();
        expect(bridge.downloads).toEqual([]);
        expect(bridge.commands).toEqual([{ name: 'PlugY', args: [] }]);
    });

    it('updates when the manifest arrives with another version, then rereads the local copy', async () => {
        const manifestArrives = later<unknown>();
        const { bridge, launcher } = setUp({
            bridge: { files: FULL_FOLDER('1.0') },
            fetchRemote: (url) =>
                url === REMOTES.manifest ? manifestArrives.promise : Promise.reject(new Error('offline')),
        });
        const started = launcher.start();
        await launcher.startup();
        expect(bridge.downloads).toEqual([]); // nothing to compare with yet

        manifestArrives.resolve(manifest('2.0'));
        await started;
        expect(bridge.downloads).toEqual(UPDATE);
        expect(launcher.state.localManifest?.version).toBe('2.0');
    });

    it('takes the crafting-league archive but stores it as mrvndata.mpq', async () => {
        const { bridge, launcher } = setUp({
            bridge: { files: { 'PlugY.exe': 's', 'mrvn-emberfall-launcher.json': '{"craftingLeague":true}' } },
        });
        await launcher.start();
        expect(bridge.downloads).toEqual([LEAGUE_URL, PLUGIN_URL, REMOTES.manifest]);
        expect(bridge.text('mrvndata.mpq')).toBe('MPQ\x1Aleague archive');
        expect(bridge.files.has('crafting-league-mrvndata.mpq')).toBe(false);
    });

    it('replaces an unreadable launcher settings file with the default one', async () => {
        const { bridge, launcher } = setUp({
            bridge: { files: { ...FULL_FOLDER('2.0'), 'mrvn-emberfall-launcher.json': '{not json' } },
        });
        await launcher.start();
        expect(bridge.text('mrvn-emberfall-launcher.json')).toBe('{"craftingLeague":false}');
        expect(launcher.state.settings).toEqual({ craftingLeague: false });
    });

    it("reads the manifest and the links list through the shell, never with the page's own fetch", async () => {
        // A server without CORS headers: the page's fetch fails.
        const pageFetch = vi.fn(() => Promise.reject(new TypeError('Load failed')));
        vi.stubGlobal('fetch', pageFetch);
        try {
            const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') }, links: LINKS });
            await launcher.start();
            expect([...bridge.documentsFetched].sort()).toEqual([REMOTES.links, REMOTES.manifest]);
            expect(launcher.state.remoteManifest).toEqual(manifest('2.0'));
            expect(launcher.state.links).toEqual(LINKS.sublinks);
            expect(pageFetch).not.toHaveBeenCalled();
            await launcher.play();
            expect(bridge.downloads).toEqual([]);
        } finally {
            vi.unstubAllGlobals();
        }
    });

    it('accepts a leading byte-order mark in every JSON file and document it reads', async () => {
        const bom = '\uFEFF';
        const { bridge, launcher } = setUp({
            bridge: {
                files: {
                    ...FULL_FOLDER('2.0'),
                    'mrvn-emberfall.json': bom + JSON.stringify(manifest('2.0')),
                    'mrvn-emberfall-launcher.json': bom + '{"craftingLeague":true}',
                    'mrvn-emberfall-installed.json': bom + '{"craftingLeague":true}',
                },
                fetchDocument: async (url) => bom + JSON.stringify(url === REMOTES.manifest ? manifest('2.0') : LINKS),
            },
        });
        await launcher.start();
        expect(launcher.state.settings).toEqual({ craftingLeague: true });
        expect(bridge.writes).toEqual([]); // the settings file was not replaced
        expect(launcher.state.links).toEqual(LINKS.sublinks);
        expect(launcher.state.localManifest?.version).toBe('2.0');
        expect(bridge.downloads).toEqual([]); // the versions compared equal
    });

    it('a bridge call that fails during start-up leaves a line, not an unhandled rejection', async () => {
        const cases: { name: string; breakIt: (b: ReturnType<typeof setUp>['bridge']) => void }[] = [
            { name: 'launcher settings refused', breakIt: (b) => b.refused.add('mrvn-emberfall-launcher.json') },
            { name: 'manifest copy refused', breakIt: (b) => b.refused.add('mrvn-emberfall.json') },
            {
                name: 'no resource folder',
                breakIt: (b) => (b.resourceDir = () => Promise.reject(new BridgeError('resourceDir', 'no folder'))),
            },
        ];
        for (const c of cases) {
            const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') } });
            c.breakIt(bridge);
            await launcher.start();
            expect(launcher.state.notice, c.name).toMatch(new RegExp('^' + checkFailedNotice('')));
            expect(launcher.state.notice, c.name).not.toMatch(/resourceDir|exists|readTextFile/);
            expect(launcher.state.updating, c.name).toBe(false);
        }
    });

    it("a document that arrives but cannot be used is said in the player's words, the reason on the output", async () => {
        const big = { ...manifest('2.0'), padding: 'x'.repeat(MAX_DOCUMENT) };
        const PORTAL = '<html><body>Log in to Hotel Wi-Fi</body></html>';
        const release = (fault: DocumentFault) => unreadableReleaseNotice(fault);
        const links = (fault: DocumentFault) => unreadableLinksNotice(fault);
        const cases: { name: string; url: string; text: string; line: string; logged: string }[] = [
            {
                name: 'release, version a number',
                url: REMOTES.manifest,
                text: JSON.stringify({ ...manifest('2.0'), version: 2 }),
                line: release('damaged'),
                logged: 'release information: its "version" is a number, not a text',
            },
            {
                name: 'release, no version',
                url: REMOTES.manifest,
                text: '{"date":"2026-12-01"}',
                line: release('damaged'),
                logged: 'release information: it has no "version"',
            },
            {
                name: 'release, a list',
                url: REMOTES.manifest,
                text: JSON.stringify([manifest('2.0')]),
                line: release('damaged'),
                logged: 'release information: it is not a JSON object',
            },
            {
                name: 'release, a login page',
                url: REMOTES.manifest,
                text: PORTAL,
                line: release('not-it'),
                logged: 'release information: it is a web page, not JSON',
            },
            // Only a web page is blamed on the network.
            {
                name: 'release, empty',
                url: REMOTES.manifest,
                text: '',
                line: release('wrong-kind'),
                logged: 'release information: it is empty',
            },
            {
                name: 'release, an XML error document',
                url: REMOTES.manifest,
                text: '<?xml version="1.0"?><Error><Code>NoSuchKey</Code></Error>',
                line: release('wrong-kind'),
                logged: 'release information: it is not valid JSON',
            },
            {
                name: 'release, too large',
                url: REMOTES.manifest,
                text: JSON.stringify(big),
                line: release('too-large'),
                logged: 'release information: it is too large',
            },
            {
                name: 'links, too large',
                url: REMOTES.links,
                text: JSON.stringify({ ...LINKS, padding: 'x'.repeat(MAX_DOCUMENT) }),
                line: links('too-large'),
                logged: 'links list: it is too large',
            },
            {
                name: 'links, a login page',
                url: REMOTES.links,
                text: PORTAL,
                line: links('not-it'),
                logged: 'links list: it is a web page, not JSON',
            },
            {
                name: 'links, no list of links',
                url: REMOTES.links,
                text: '{"links":[]}',
                line: links('damaged'),
                logged: 'links list: its "sublinks" is not a list',
            },
        ];
        for (const c of cases) {
            const { bridge, launcher } = setUp({
                bridge: {
                    files: FULL_FOLDER('2.0'),
                    fetchDocument: async (url) =>
                        url === c.url ? c.text : JSON.stringify(url === REMOTES.manifest ? manifest('2.0') : LINKS),
                },
            });
            await launcher.start();
            expect(launcher.state.notice, c.name).toBe(c.line);
            expect(launcher.state.notice, c.name).not.toMatch(/JSON|"version"|sublinks/);
            expect(bridge.logged, c.name).toContain(c.logged);
            if (c.url === REMOTES.manifest) expect(launcher.state.remoteManifest, c.name).toBeNull();
            else expect(launcher.state.links, c.name).toBeNull();
            // It stays after an update that went well.
            await launcher.play();
            expect(bridge.commands.length, c.name).toBe(1);
            expect(launcher.state.notice, c.name).toBe(c.line);
        }
        // Each as the player reads it.
        expect(release('damaged')).toBe(
            "The launcher cannot tell whether its files are current: the release information on the server is damaged; please tell the pack's makers.",
        );
        expect(release('not-it')).toBe(
            'The launcher cannot tell whether its files are current: the server sent something that is not the release information (is a Wi-Fi login page in the way?).',
        );
        expect(release('wrong-kind')).toBe(
            "The launcher cannot tell whether its files are current: the server sent something that is not the release information; please tell the pack's makers.",
        );
        expect(links('too-large')).toBe(
            'The links cannot be shown: the server sent something far too large to be the links list.',
        );

        // The shell refuses a document over its cap: that is said too.
        const { launcher } = setUp({
            bridge: {
                files: FULL_FOLDER('2.0'),
                fetchDocument: async (url) => {
                    if (url === REMOTES.links) throw new BridgeError('fetchDocument', 'the file is too large');
                    return JSON.stringify(manifest('2.0'));
                },
            },
        });
        await launcher.start();
        expect(launcher.state.notice).toBe(links('too-large'));
    });

    it('caps the links it keeps, and does not parse an oversized local manifest copy', async () => {
        const many = {
            sublinks: Array.from({ length: 500 }, (_, i) => ({ title: `Link ${i}`, url: `https://l.test/${i}` })),
        };
        const { bridge, launcher } = setUp({
            bridge: {
                files: {
                    ...FULL_FOLDER('2.0'),
                    'mrvn-emberfall.json': JSON.stringify({ ...manifest('2.0'), pad: 'x'.repeat(MAX_DOCUMENT) }),
                },
            },
            links: many,
        });
        await launcher.start();
        expect(launcher.state.links?.length).toBe(MAX_LINKS);
        expect(launcher.state.links?.[0]).toEqual(many.sublinks[0]);
        // The copy is taken as unreadable (its version would match), so the
        // files are fetched again.
        expect(bridge.downloads).toEqual(UPDATE);
    });

    it("keeps the shell's line about its remote configuration above the other lines", async () => {
        const line = 'launcher-remotes.json beside the launcher is not a valid JSON object';
        const remotes = { ...remoteFiles('2.0'), [ARCHIVE_URL]: { status: 404, body: '' } };
        const { launcher } = setUp({ configNotice: line, bridge: { files: FULL_FOLDER('1.0'), remotes } });
        expect(launcher.state.notice).toBe(line);
        await launcher.start();
        expect(launcher.state.notice).toBe(`${line}\n${downloadFailedNotice('mrvndata.mpq', serverErrorText(404))}`);
        remotes[ARCHIVE_URL] = { body: 'MPQ\x1Afixed' };
        expect(await launcher.update({ craftingLeague: false })).toBe(true);
        expect(launcher.state.notice).toBe(line);
    });

    it('shows no patch notes or links when the fetches fail', async () => {
        const { bridge, launcher } = setUp({ remoteVersion: null, bridge: { files: FULL_FOLDER('2.0') } });
        await launcher.start();
        expect(launcher.state.remoteManifest).toBeNull();
        expect(launcher.state.links).toBeNull();
        // No comparison is possible, so start-up downloads nothing.
        expect(bridge.downloads).toEqual([]);
    });
});

describe('update', () => {
    it('a failed download leaves the existing files alone, ends the updating state and says so', async () => {
        const files = remoteFiles('2.0');
        const { bridge, launcher } = setUp({
            bridge: { files: FULL_FOLDER('1.0'), remotes: { ...files, [PLUGIN_URL]: { status: 500, body: 'oops' } } },
        });
        await launcher.start();
        expect(bridge.downloads).toEqual([ARCHIVE_URL, PLUGIN_URL]); // stops before the manifest
        expect(bridge.text('BH.dll')).toBe('old plug-in');
        expect(JSON.parse(bridge.text('mrvn-emberfall.json')!).version).toBe('1.0');
        expect(launcher.state.updating).toBe(false);
        expect(launcher.state.notice).toBe(downloadFailedNotice('BH.dll', serverErrorText(500)));
    });

    it('runs one update at a time; the same settings join it, other settings run after it and the latest wins', async () => {
        const run = (league: boolean) =>
            league ? [LEAGUE_URL, PLUGIN_URL, REMOTES.manifest] : [ARCHIVE_URL, PLUGIN_URL, REMOTES.manifest];
        const cases: { asked: boolean[]; runs: boolean[] }[] = [
            { asked: [false, false], runs: [false] },
            { asked: [false, true], runs: [false, true] },
            { asked: [false, true, true], runs: [false, true] },
            { asked: [false, true, false], runs: [false, false] },
            { asked: [true, false, true], runs: [true, true] },
        ];
        for (const c of cases) {
            const name = c.asked.join(' then ');
            const gate = later<void>();
            const { bridge, launcher } = setUp({
                bridge: { files: FULL_FOLDER('1.0'), beforeDownload: () => gate.promise },
            });
            const results = c.asked.map((league) => launcher.update({ craftingLeague: league }));
            await Promise.resolve();
            expect(launcher.state.updating, name).toBe(true);
            await launcher.play(); // ignored while updating
            expect(bridge.commands, name).toEqual([]);
            expect(bridge.downloads, name).toEqual(run(c.asked[0]).slice(0, 1));

            gate.resolve();
            expect(await Promise.all(results), name).toEqual(c.asked.map(() => true));
            // Each run fetched its files in order before the next began.
            expect(bridge.downloads, name).toEqual(c.runs.flatMap(run));
            expect(bridge.text('mrvndata.mpq'), name).toBe(
                c.runs.at(-1) ? 'MPQ\x1Aleague archive' : 'MPQ\x1Astandard archive',
            );
            expect(launcher.state.updating, name).toBe(false);
        }
    });

    it("Save with another league during start-up leaves that league's archive, for good", async () => {
        // Save comes while start-up downloads with the old league, or while it
        // is still reading the old settings file.
        for (const holdAt of ['download', 'settings read'] as const) {
            const gate = later<void>();
            const { bridge, launcher } = setUp({
                bridge: {
                    files: { 'PlugY.exe': 'starter', 'mrvn-emberfall-launcher.json': '{"craftingLeague":false}' },
                    beforeDownload: () => (holdAt === 'download' ? gate.promise : Promise.resolve()),
                },
            });
            const dialog = new SettingsDialogModel(bridge);
            await dialog.load();
            const read = bridge.readTextFile;
            bridge.readTextFile = async (path) => {
                const text = await read(path);
                if (holdAt === 'settings read' && path.endsWith('mrvn-emberfall-launcher.json')) await gate.promise;
                return text;
            };

            const started = launcher.start();
            await new Promise((r) => setTimeout(r, 0));
            expect(launcher.state.updating, holdAt).toBe(holdAt === 'download');
            dialog.launcherSettings = { craftingLeague: true };
            const saved = launcher.applySavedSettings(await dialog.save());
            gate.resolve();
            await Promise.all([started, saved]);
            expect(bridge.text('mrvndata.mpq'), holdAt).toBe('MPQ\x1Aleague archive');
            expect(launcher.state.settings, holdAt).toEqual({ craftingLeague: true });

            // A later start sees matching versions and changes nothing.
            const downloads = bridge.downloads.length;
            await launcher.start();
            await launcher.play();
            expect(bridge.downloads.length, holdAt).toBe(downloads);
            expect(bridge.text('mrvndata.mpq'), holdAt).toBe('MPQ\x1Aleague archive');
        }
    });

    it('a failed step names its file and keeps its reason, and leaves no downloaded body behind', async () => {
        const cases: {
            name: string;
            breakIt: (b: ReturnType<typeof setUp>['bridge']) => void;
            notice: string;
            downloads: string[];
        }[] = [
            {
                // The server answered every request; the refusal is local.
                name: 'archive is a link to another disk',
                breakIt: (b) => b.refused.add('mrvndata.mpq'),
                notice: storeFailedNotice(refusedText('mrvndata.mpq')),
                downloads: UPDATE,
            },
            {
                name: 'manifest copy is a link to another disk',
                breakIt: (b) => b.refused.add('mrvn-emberfall.json'),
                notice: storeFailedNotice(refusedText('mrvn-emberfall.json')),
                downloads: UPDATE,
            },
            {
                name: 'plug-in missing on the server',
                breakIt: (b) => {
                    const get = b.httpGet;
                    b.httpGet = (url) =>
                        url === PLUGIN_URL
                            ? Promise.reject(new BridgeError('httpGet', serverErrorText(404)))
                            : get(url);
                },
                notice: downloadFailedNotice('BH.dll', serverErrorText(404)),
                downloads: [ARCHIVE_URL],
            },
            {
                // The body arrived but its reply did not reach the page.
                name: 'reply lost',
                breakIt: (b) => {
                    const get = b.httpGet;
                    b.httpGet = async (url) => {
                        await get(url);
                        throw new BridgeError('httpGet', 'unreadable reply');
                    };
                },
                notice: downloadFailedNotice('mrvndata.mpq', 'unreadable reply'),
                downloads: [ARCHIVE_URL],
            },
        ];
        for (const c of cases) {
            const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('1.0') } });
            const before = new Map(bridge.files);
            c.breakIt(bridge);
            expect(await launcher.update({ craftingLeague: false }), c.name).toBe(false);
            expect(launcher.state.notice, c.name).toBe(c.notice);
            expect(bridge.downloads, c.name).toEqual(c.downloads);
            expect(bridge.pendingBodies(), c.name).toBe(0);
            // Nothing of the update was stored.
            expect(new Map(bridge.files), c.name).toEqual(before);
        }
    });

    it('start-up does not repeat an update that failed with the same settings; Play and Save still try', async () => {
        // A release host without a length fails every download; start-up runs
        // again when each document arrives.
        const linksArrive = later<unknown>();
        const { bridge, launcher } = setUp({
            bridge: { files: FULL_FOLDER('1.0') },
            fetchRemote: async (url) => (url === REMOTES.manifest ? manifest('2.0') : linksArrive.promise),
        });
        const noLength = "the server closed the connection without giving the file's length; it may be incomplete";
        bridge.httpGet = (url) => {
            bridge.downloads.push(url);
            return Promise.reject(new BridgeError('httpGet', noLength));
        };
        const started = launcher.start();
        for (let i = 0; i < 50 && (bridge.downloads.length === 0 || launcher.state.updating); i++)
            await new Promise((r) => setTimeout(r, 0));
        expect(bridge.downloads).toEqual([ARCHIVE_URL]);
        linksArrive.resolve(LINKS);
        await started;
        expect(launcher.state.links).toEqual(LINKS.sublinks);
        expect(bridge.downloads).toEqual([ARCHIVE_URL]);
        expect(launcher.state.notice).toBe(downloadFailedNotice('mrvndata.mpq', noLength));

        // Play tries once more, and only once.
        await launcher.play();
        expect(bridge.downloads).toEqual([ARCHIVE_URL, ARCHIVE_URL]);
        expect(bridge.commands.length).toBe(1);
        await launcher.applySavedSettings({ craftingLeague: false });
        expect(bridge.downloads).toEqual([ARCHIVE_URL, ARCHIVE_URL, ARCHIVE_URL]);
        // Another league is another update.
        await launcher.startup();
        expect(bridge.downloads.length).toBe(3);
        bridge.files.set('mrvn-emberfall-launcher.json', '{"craftingLeague":true}');
        await launcher.startup();
        expect(bridge.downloads.at(-1)).toBe(LEAGUE_URL);
    });

    it('a later update clears the failure line', async () => {
        const remotes = { ...remoteFiles('2.0'), [ARCHIVE_URL]: { status: 404, body: '' } };
        const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('1.0'), remotes } });
        expect(await launcher.update({ craftingLeague: false })).toBe(false);
        expect(launcher.state.notice).toBe(downloadFailedNotice('mrvndata.mpq', serverErrorText(404)));
        remotes[ARCHIVE_URL] = { body: 'MPQ\x1Afixed' };
        expect(await launcher.update({ craftingLeague: false })).toBe(true);
        expect(launcher.state.notice).toBe('');
        expect(bridge.text('mrvndata.mpq')).toBe('MPQ\x1Afixed');
    });
});

describe('Play', () => {
    it('without PlugY.exe shows the error and does nothing else', async () => {
        const { bridge, launcher } = setUp({ bridge: { files: { 'mrvndata.mpq': 'x' } } });
        await launcher.play();
        expect(bridge.messages).toEqual([
            {
                title: 'Error',
                kind: 'error',
                text: 'PlugY.exe not found. \n\nMake sure this launcher is installed in the same folder as PlugY.exe.',
            },
        ]);
        expect(bridge.downloads).toEqual([]);
        expect(bridge.commands).toEqual([]);
    });

    it('updates first when a pack file is missing, then starts the game', async () => {
        const files: Record<string, string> = FULL_FOLDER('2.0');
        delete files['BH.dll'];
        const { bridge, launcher } = setUp({ bridge: { files } });
        await launcher.start();
        bridge.downloads.length = 0;
        bridge.files.delete('BH.dll');
        await launcher.play();
        expect(bridge.downloads).toEqual(UPDATE);
        expect(bridge.commands).toEqual([{ name: 'PlugY', args: [] }]);
    });

    it('offline, tries an update, says it failed and still starts the game', async () => {
        const { bridge, launcher } = setUp({
            remoteVersion: null,
            bridge: { files: FULL_FOLDER('2.0'), remotes: {} },
        });
        await launcher.start();
        await launcher.play();
        expect(bridge.downloads).toEqual([ARCHIVE_URL]);
        expect(launcher.state.notice).toBe(downloadFailedNotice('mrvndata.mpq', serverErrorText(404)));
        expect(bridge.commands).toEqual([{ name: 'PlugY', args: [] }]);
        expect(bridge.text('mrvndata.mpq')).toBe('old archive');
    });

    it('a failed Play leaves a line without operation names, and a later good start clears it', async () => {
        const wine = 'PlugY.exe is a Windows program and Wine is not installed';
        const cases: {
            name: string;
            breakIt: (b: ReturnType<typeof setUp>['bridge']) => () => void;
            notice: string;
        }[] = [
            {
                // The shell refuses a starter that is a link leading out of the folder.
                name: 'starter refused',
                breakIt: (b) => {
                    b.refused.add('PlugY.exe');
                    return () => b.refused.delete('PlugY.exe');
                },
                notice: playFailedNotice(refusedText('PlugY.exe')),
            },
            {
                name: 'manifest copy refused',
                breakIt: (b) => {
                    b.refused.add('mrvn-emberfall.json');
                    return () => b.refused.delete('mrvn-emberfall.json');
                },
                notice: playFailedNotice(refusedText('mrvn-emberfall.json')),
            },
            {
                // The archive is a link to another disk: the line names it.
                name: 'archive refused',
                breakIt: (b) => {
                    b.refused.add('mrvndata.mpq');
                    return () => b.refused.delete('mrvndata.mpq');
                },
                notice: playFailedNotice(refusedText('mrvndata.mpq')),
            },
            {
                name: 'game cannot start',
                breakIt: (b) => {
                    const original = b.runCommand;
                    b.runCommand = () => Promise.reject(new BridgeError('runCommand', wine));
                    return () => (b.runCommand = original);
                },
                notice: startFailedNotice(wine),
            },
        ];
        for (const c of cases) {
            const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') } });
            await launcher.start();
            const mend = c.breakIt(bridge);
            await launcher.play();
            expect(launcher.state.notice, c.name).toBe(c.notice);
            expect(launcher.state.notice, c.name).not.toMatch(/runCommand|exists|readTextFile/);
            expect(bridge.commands, c.name).toEqual([]);

            mend();
            await launcher.play();
            expect(bridge.commands, c.name).toEqual([{ name: 'PlugY', args: [] }]);
            expect(launcher.state.notice, c.name).toBe('');
        }
    });

    it('repeated clicks start the game once; Play is available again after its pause', async () => {
        const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') }, launcher: { playPauseMs: 300 } });
        await launcher.start();
        const clicks = [];
        for (let i = 0; i < 3; i++) {
            clicks.push(launcher.play());
            await new Promise((r) => setTimeout(r, 70));
        }
        await Promise.all(clicks);
        expect(bridge.commands.length).toBe(1);
        expect(launcher.state.starting).toBe(true);
        await new Promise((r) => setTimeout(r, 350));
        expect(launcher.state.starting).toBe(false);
        await launcher.play();
        expect(bridge.commands.length).toBe(2);
    });

    it('opens link and patch-notes addresses in the browser', async () => {
        const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') }, links: LINKS });
        await launcher.start();
        launcher.openAddress(launcher.state.links![1].url);
        launcher.openAddress(launcher.state.remoteManifest!.latestPatchNotes);
        await Promise.resolve();
        expect(bridge.opened).toEqual(['https://wiki.test', 'https://notes.test/2.0']);
    });
});

// Ticking Crafting League and saving switches the archive; a switch whose
// update fails is finished later, and the game never runs on the other
// league's archive meanwhile.
describe('a league switch', () => {
    const OFFLINE = "the server's name could not be found (is the computer online?)";
    const PORTAL = '<html><body>Log in to Hotel Wi-Fi</body></html>';
    const LEAGUE = 'MPQ\x1Aleague archive';
    const RECORD = 'mrvn-emberfall-installed.json';

    // A folder with the standard archive of release 2.0, and a network that
    // is there or not.
    function network(files: Record<string, string> = FULL_FOLDER('2.0')) {
        const net = { online: true, remotes: remoteFiles('2.0') };
        const { bridge } = setUp({
            bridge: {
                files,
                fetchRemote: async (url) => {
                    if (!net.online) throw new BridgeError('httpGet', OFFLINE);
                    return net.remotes[url] ?? { status: 404, body: '' };
                },
                fetchDocument: async (url) => {
                    if (!net.online) throw new BridgeError('fetchDocument', OFFLINE);
                    return JSON.stringify(url === REMOTES.manifest ? manifest('2.0') : LINKS);
                },
            },
        });
        const launch = () => new Launcher(bridge, REMOTES, { playPauseMs: 0 });
        return { net, bridge, launch };
    }

    async function tickLeagueAndSave(bridge: TestBridge, launcher: Launcher, breakIt?: () => void) {
        const dialog = new SettingsDialogModel(bridge);
        await dialog.load();
        breakIt?.();
        dialog.launcherSettings = { craftingLeague: true };
        try {
            await launcher.applySavedSettings(await dialog.save());
        } catch (e) {
            // The dialog said so; nothing else ran.
            return e;
        }
        return null;
    }

    const cases: { name: string; fails: (n: ReturnType<typeof network>) => () => void; saveFails?: boolean }[] = [
        {
            name: 'saved while offline',
            fails: (n) => {
                n.net.online = false;
                return () => (n.net.online = true);
            },
        },
        {
            name: 'the league archive a login page',
            fails: (n) => {
                n.net.remotes[LEAGUE_URL] = { body: PORTAL };
                return () => (n.net.remotes[LEAGUE_URL] = { body: LEAGUE });
            },
        },
        {
            name: 'Morvane.json refused after the launcher settings were written',
            fails: (n) => {
                n.bridge.refused.add('Morvane.json');
                return () => n.bridge.refused.delete('Morvane.json');
            },
            saveFails: true,
        },
    ];
    it('that failed is finished at the next start, online: the league archive is stored and Play starts it', async () => {
        for (const c of cases) {
            const n = network();
            const first = n.launch();
            await first.start();
            let mend = () => {};
            const failure = await tickLeagueAndSave(n.bridge, first, () => (mend = c.fails(n)));
            expect(failure !== null, c.name).toBe(c.saveFails === true);
            expect(n.bridge.text('mrvn-emberfall-launcher.json'), c.name).toBe('{"craftingLeague":true}');
            expect(n.bridge.text('mrvndata.mpq'), c.name).toBe('old archive');
            mend();

            // The next start, online, with the server as it should be.
            const downloads = n.bridge.downloads.length;
            const next = n.launch();
            await next.start();
            await next.play();
            expect(n.bridge.downloads.slice(downloads), c.name).toEqual([LEAGUE_URL, PLUGIN_URL, REMOTES.manifest]);
            expect(n.bridge.text('mrvndata.mpq'), c.name).toBe(LEAGUE);
            expect(n.bridge.commands.length, c.name).toBe(1);
            expect(next.state.notice, c.name).toBe('');

            // Finished for good: a later start fetches nothing.
            const after = n.launch();
            await after.start();
            await after.play();
            expect(n.bridge.downloads.length, c.name).toBe(downloads + 3);
        }
    });

    it('that failed keeps Play from starting the game on the other archive, and says how to play', async () => {
        for (const c of cases.filter((x) => !x.saveFails)) {
            const n = network();
            const launcher = n.launch();
            await launcher.start();
            await tickLeagueAndSave(n.bridge, launcher, () => c.fails(n));
            await launcher.play();
            expect(n.bridge.commands, c.name).toEqual([]);
            expect(launcher.state.notice, c.name).toMatch(
                /^The game was not started: the Crafting League archive is not installed yet \(.+\)\. Press Play to try again, or untick Crafting League in Settings to play with the standard archive that is installed\.$/,
            );
            expect(n.bridge.text('mrvndata.mpq'), c.name).toBe('old archive');
            expect(n.bridge.text(RECORD), c.name).toBe('{"craftingLeague":false}');

            // Switching back plays with the archive that is there.
            await launcher.applySavedSettings({ craftingLeague: false });
            await launcher.play();
            expect(n.bridge.commands.length, c.name).toBe(1);
            expect(n.bridge.text('mrvndata.mpq'), c.name).toBe(
                c.name.includes('offline') ? 'old archive' : 'MPQ\x1Astandard archive',
            );
        }
        // The line names the reason and both ways on.
        expect(
            archiveMissingNotice({ craftingLeague: false }, true, `BH.dll could not be downloaded: ${OFFLINE}`),
        ).toBe(
            `The game was not started: the standard archive is not installed yet (BH.dll could not be downloaded: ${OFFLINE}). Press Play to try again, or tick Crafting League in Settings to play with the Crafting League archive that is installed.`,
        );
    });

    it('a Save whose Morvane.json is refused still switches the league at once', async () => {
        const n = network();
        const launcher = n.launch();
        await launcher.start();
        const failure = await tickLeagueAndSave(n.bridge, launcher, () => n.bridge.refused.add('Morvane.json'));
        expect(failure).toBeInstanceOf(GameSettingsNotSaved);
        // As the dialog does with it.
        await launcher.applySavedSettings((failure as GameSettingsNotSaved).saved);
        expect(n.bridge.text('mrvndata.mpq')).toBe(LEAGUE);
        expect(n.bridge.text(RECORD)).toBe('{"craftingLeague":true}');
    });

    it('the record never claims a league the stored archive is not for', async () => {
        // A launcher that dies during the store leaves the record withdrawn:
        // the next start downloads once more, and Play offline does not guess.
        const n = network();
        const launcher = n.launch();
        await launcher.start();
        const store = n.bridge.storeDownloads;
        n.bridge.storeDownloads = () => new Promise(() => undefined); // it dies in there
        void launcher.applySavedSettings({ craftingLeague: false });
        for (let i = 0; i < 50 && n.bridge.text(RECORD) !== '{"craftingLeague":null}'; i++)
            await new Promise((r) => setTimeout(r, 0));
        expect(n.bridge.text(RECORD)).toBe('{"craftingLeague":null}');
        n.net.online = false;
        const offline = n.launch();
        await offline.start();
        await offline.play();
        expect(n.bridge.commands).toEqual([]);
        expect(offline.state.notice).toMatch(
            /^The game was not started: an earlier update was cut off, so the launcher cannot tell which game archive is installed \(.+\)\. Press Play to try again\.$/,
        );
        n.net.online = true;
        n.bridge.storeDownloads = store;
        const online = n.launch();
        await online.start();
        await online.play();
        expect(n.bridge.text(RECORD)).toBe('{"craftingLeague":false}');
        expect(n.bridge.commands.length).toBe(1);

        // A record that cannot be written after a whole store stays withdrawn:
        // one more download at the next start, and this launcher plays on.
        const writes = n.bridge.writeTextFile;
        n.bridge.writeTextFile = async (path, text) => {
            if (path.endsWith(RECORD) && text !== '{"craftingLeague":null}')
                throw new BridgeError('writeTextFile', 'the disk is full; make some room on it and try again');
            return writes(path, text);
        };
        n.bridge.files.set('mrvn-emberfall-launcher.json', '{"craftingLeague":true}'); // as Save writes it
        await online.applySavedSettings({ craftingLeague: true });
        expect(n.bridge.text('mrvndata.mpq')).toBe(LEAGUE);
        expect(n.bridge.text(RECORD)).toBe('{"craftingLeague":null}');
        await online.play();
        expect(n.bridge.commands.length).toBe(2);
        n.bridge.writeTextFile = writes;
        const downloads = n.bridge.downloads.length;
        await n.launch().start();
        expect(n.bridge.downloads.length).toBe(downloads + 3);
        expect(n.bridge.text(RECORD)).toBe('{"craftingLeague":true}');
    });

    it("an earlier launcher's install (no record) is fetched once online, and plays offline as before", async () => {
        const files: Record<string, string> = FULL_FOLDER('2.0');
        delete files[RECORD];
        const n = network(files);
        n.net.online = false;
        const offline = n.launch();
        await offline.start();
        await offline.play();
        expect(n.bridge.commands.length).toBe(1);
        expect(n.bridge.files.has(RECORD)).toBe(false);

        n.net.online = true;
        const before = n.bridge.downloads.length;
        for (let start = 0; start < 2; start++) {
            const online = n.launch();
            await online.start();
            await online.play();
        }
        expect(n.bridge.downloads.slice(before)).toEqual(UPDATE);
        expect(n.bridge.text(RECORD)).toBe('{"craftingLeague":false}');
        expect(n.bridge.commands.length).toBe(3);
    });
});

// A captive Wi-Fi portal answers every address with 200 and a page of its
// own; a broken server answers with nothing.
describe('a reply that is not the file', () => {
    const PORTAL = '<html><body>Log in to Hotel Wi-Fi</body></html>';
    const kept = 'The files you had were kept.';
    const GOOD: Record<string, string> = {
        [ARCHIVE_URL]: 'MPQ\x1Astandard archive',
        [PLUGIN_URL]: 'MZ plug-in',
        [REMOTES.manifest]: JSON.stringify(manifest('2.0')),
    };
    const STORED_AS: Record<string, string> = {
        [ARCHIVE_URL]: 'mrvndata.mpq',
        [PLUGIN_URL]: 'BH.dll',
        [REMOTES.manifest]: 'mrvn-emberfall.json',
    };
    // A Windows library's headers, built for `machine`.
    const library = (machine: number) => {
        const b = new Uint8Array(0x80);
        b.set([0x4d, 0x5a]);
        b[0x3c] = 0x40;
        b.set([0x50, 0x45, 0, 0, machine & 0xff, machine >> 8], 0x40);
        return b;
    };
    const tell = "please tell the pack's makers.";
    const webPage = (file: string) =>
        `Update failed: the server sent a web page instead of ${file}; is a Wi-Fi login page in the way? ${kept}`;
    const ARCHIVE = 'the game archive (mrvndata.mpq)';
    const PLUGIN = 'the item-display plug-in (BH.dll)';
    const RELEASE = 'the release information (mrvn-emberfall.json)';
    // A login page is said to be one; anything else that is not the file says
    // what it is, and that the pack's makers are the ones to tell.
    const cases: { name: string; url: string; body: string | Uint8Array; notice: string }[] = [
        { name: 'archive, a login page', url: ARCHIVE_URL, body: PORTAL, notice: webPage(ARCHIVE) },
        {
            name: 'archive, a login page with a doctype after blank lines',
            url: ARCHIVE_URL,
            body: '\r\n\n<!DOCTYPE html><title>Sign in</title>',
            notice: webPage(ARCHIVE),
        },
        {
            name: 'archive, empty',
            url: ARCHIVE_URL,
            body: '',
            notice: `Update failed: the server sent an empty file instead of ${ARCHIVE}; ${tell} ${kept}`,
        },
        {
            name: 'archive, a ZIP archive',
            url: ARCHIVE_URL,
            body: 'PK\x03\x04zipped archive',
            notice: `Update failed: the server sent a ZIP archive instead of ${ARCHIVE}; ${tell} ${kept}`,
        },
        {
            name: 'archive, an XML error document',
            url: ARCHIVE_URL,
            body: '<?xml version="1.0"?><Error><Code>AccessDenied</Code></Error>',
            notice: `Update failed: the server sent an XML document instead of ${ARCHIVE}; ${tell} ${kept}`,
        },
        {
            name: 'archive, three bytes of its header',
            url: ARCHIVE_URL,
            body: 'MPQ',
            notice: `Update failed: the server sent something that is not ${ARCHIVE}; ${tell} ${kept}`,
        },
        { name: 'archive, good', url: ARCHIVE_URL, body: GOOD[ARCHIVE_URL], notice: '' },
        { name: 'plug-in, a login page', url: PLUGIN_URL, body: PORTAL, notice: webPage(PLUGIN) },
        {
            name: 'plug-in, empty',
            url: PLUGIN_URL,
            body: '',
            notice: `Update failed: the server sent an empty file instead of ${PLUGIN}; ${tell} ${kept}`,
        },
        {
            name: 'plug-in, a 64-bit library',
            url: PLUGIN_URL,
            body: library(0x8664),
            notice: `Update failed: the server sent a 64-bit Windows library instead of ${PLUGIN}; ${tell} ${kept}`,
        },
        {
            name: 'plug-in, a library for ARM',
            url: PLUGIN_URL,
            body: library(0xaa64),
            notice: `Update failed: the server sent a Windows library for ARM computers instead of ${PLUGIN}; ${tell} ${kept}`,
        },
        {
            name: 'plug-in, a Linux library',
            url: PLUGIN_URL,
            body: '\x7fELF shared object',
            notice: `Update failed: the server sent a Linux program instead of ${PLUGIN}; ${tell} ${kept}`,
        },
        { name: 'plug-in, a 32-bit library', url: PLUGIN_URL, body: library(0x014c), notice: '' },
        { name: 'plug-in, good', url: PLUGIN_URL, body: GOOD[PLUGIN_URL], notice: '' },
        { name: 'manifest, a login page', url: REMOTES.manifest, body: PORTAL, notice: webPage(RELEASE) },
        {
            name: 'manifest, empty',
            url: REMOTES.manifest,
            body: '',
            notice: `Update failed: the server sent an empty file instead of ${RELEASE}; ${tell} ${kept}`,
        },
        {
            name: 'manifest, version a number',
            url: REMOTES.manifest,
            body: JSON.stringify({ ...manifest('2.0'), version: 2 }),
            notice: `Update failed: the release information on the server (mrvn-emberfall.json) is damaged; ${tell} ${kept}`,
        },
        {
            name: 'manifest, a list',
            url: REMOTES.manifest,
            body: JSON.stringify([manifest('2.0')]),
            notice: `Update failed: the release information on the server (mrvn-emberfall.json) is damaged; ${tell} ${kept}`,
        },
        {
            name: 'manifest, not JSON',
            url: REMOTES.manifest,
            body: 'version = 2.0',
            notice: `Update failed: the server sent something that is not ${RELEASE}; ${tell} ${kept}`,
        },
        {
            name: 'manifest, far too large',
            url: REMOTES.manifest,
            body: JSON.stringify({ ...manifest('2.0'), pad: 'x'.repeat(200 * 1024) }),
            notice: `Update failed: the server sent something that is not ${RELEASE}: it is far too large. ${kept}`,
        },
        { name: 'manifest, good', url: REMOTES.manifest, body: GOOD[REMOTES.manifest], notice: '' },
    ];
    it('never replaces a file, says so, and the next start downloads again once the server is mended', async () => {
        for (const c of cases) {
            const remotes = { ...remoteFiles('2.0'), [c.url]: { body: c.body } };
            const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('1.0'), remotes } });
            const before = new Map(bridge.files);
            await launcher.start();
            expect(launcher.state.notice, c.name).toBe(c.notice);
            expect(launcher.state.updating, c.name).toBe(false);
            const name = STORED_AS[c.url];
            if (c.notice) {
                // All or nothing: every old file keeps its bytes, also those
                // whose good bodies came before the refused one, and the
                // manifest copy still names the old release.
                for (const file of ['mrvndata.mpq', 'BH.dll', 'mrvn-emberfall.json'])
                    expect(bridge.text(file), `${c.name}: ${file}`).toBe(before.get(file));
                expect(launcher.state.localManifest?.version, c.name).toBe('1.0');
            } else {
                const body = typeof c.body === 'string' ? new TextEncoder().encode(c.body) : c.body;
                expect(bridge.files.get(name), c.name).toEqual(body);
            }
            expect(bridge.pendingBodies(), c.name).toBe(0);

            // The next start, with the server mended.
            Object.assign(remotes, { [c.url]: { body: GOOD[c.url] } });
            const downloads = bridge.downloads.length;
            const next = new Launcher(bridge, REMOTES, { playPauseMs: 0 });
            await next.start();
            expect(bridge.downloads.length - downloads, c.name).toBe(c.notice ? UPDATE.length : 0);
            for (const [url, body] of Object.entries(GOOD))
                if (c.notice || url !== c.url) expect(bridge.text(STORED_AS[url]), c.name).toBe(body);
            expect(next.state.notice, c.name).toBe('');
        }
    });

    it('behind a login page that answers every address, Play keeps the old files and starts the game with them', async () => {
        const page = { body: PORTAL };
        const { bridge, launcher } = setUp({
            bridge: {
                files: FULL_FOLDER('1.0'),
                fetchRemote: async () => page,
                fetchDocument: async () => PORTAL,
            },
        });
        const before = new Map(bridge.files);
        await launcher.start();
        await launcher.play();
        expect(bridge.downloads).toEqual(UPDATE);
        expect(new Map(bridge.files)).toEqual(before);
        expect(bridge.commands.length).toBe(1);
        expect(launcher.state.notice).toBe(webPage(ARCHIVE));
    });

    it('a first install has no files to keep, and says nothing of them', async () => {
        const remotes = { ...remoteFiles('2.0'), [ARCHIVE_URL]: { body: PORTAL } };
        const { bridge, launcher } = setUp({ bridge: { files: { 'PlugY.exe': 'starter' }, remotes } });
        await launcher.start();
        expect(launcher.state.notice).toBe(
            'Update failed: the server sent a web page instead of the game archive (mrvndata.mpq); is a Wi-Fi login page in the way?',
        );
        expect([...bridge.files.keys()].sort()).toEqual(['PlugY.exe', 'mrvn-emberfall-launcher.json']);
    });

    it('a damaged release stays a damaged release after Play, never a guess at the network', async () => {
        const damaged = JSON.stringify({ ...manifest('2.0'), version: 2 });
        const remotes = { ...remoteFiles('2.0'), [REMOTES.manifest]: { body: damaged } };
        const { bridge, launcher } = setUp({
            bridge: { files: FULL_FOLDER('1.0'), remotes, fetchDocument: async () => damaged },
        });
        await launcher.start();
        expect(launcher.state.notice).toBe(unreadableReleaseNotice('damaged'));
        await launcher.play();
        // Play tried the update (no version to compare with); the store
        // refused the manifest for what it is.
        expect(bridge.downloads).toEqual(UPDATE);
        expect(launcher.state.notice).toBe(
            `Update failed: the release information on the server (mrvn-emberfall.json) is damaged; ${tell} ${kept}`,
        );
        expect(launcher.state.notice).not.toMatch(/Wi-Fi|login/);
        expect(bridge.commands.length).toBe(1);
    });
});

describe('what the player is told', () => {
    const readOnly =
        'the game folder is read-only for you, so the launcher cannot store files in it; allow writing to the folder, or install the game in a folder of your own';
    it('failures come in words the player can act on, with the whole failure on the output', async () => {
        const cases: {
            name: string;
            setup: Parameters<typeof setUp>[0];
            breakIt?: (b: TestBridge) => void;
            notice: string;
        }[] = [
            {
                name: 'a release redirected to a file: address',
                setup: { bridge: { files: FULL_FOLDER('1.0') } },
                breakIt: (b) => {
                    // The shell's reply; curl's own words went to its output.
                    b.httpGet = () =>
                        Promise.reject(
                            new BridgeError(
                                'httpGet',
                                "the server sent the download on to an address the launcher does not download from; please tell the pack's makers",
                            ),
                        );
                },
                notice: "Update failed: mrvndata.mpq could not be downloaded: the server sent the download on to an address the launcher does not download from; please tell the pack's makers",
            },
            {
                name: 'an ftp: release address in launcher-remotes.json',
                setup: {
                    bridge: { files: FULL_FOLDER('2.0') },
                    configNotice:
                        'The release address in launcher-remotes.json is not a web address (http:// or https://), so the launcher uses its own; correct it in the file',
                },
                notice: 'The release address in launcher-remotes.json is not a web address (http:// or https://), so the launcher uses its own; correct it in the file',
            },
            {
                name: 'a read-only game folder',
                setup: { bridge: { files: FULL_FOLDER('1.0'), readOnly: true } },
                notice: `Update failed: mrvndata.mpq could not be downloaded: ${readOnly}`,
            },
        ];
        for (const c of cases) {
            const { bridge, launcher } = setUp(c.setup);
            c.breakIt?.(bridge);
            await launcher.start();
            expect(launcher.state.notice, c.name).toBe(c.notice);
            expect(launcher.state.notice, c.name).not.toMatch(/httpGet|scope|libcurl|temporary/);
            // The output has the failure whole, and what the player was told.
            if (!c.setup?.configNotice)
                expect(bridge.logged, c.name).toContain(`httpGet: ${c.notice.split(': ').slice(2).join(': ')}`);
            expect(bridge.logged.at(-1), c.name).toBe(`notice: ${JSON.stringify(c.notice)}`);
        }

        // Save in a read-only folder keeps the reason.
        const { bridge } = setUp({ bridge: { files: FULL_FOLDER('2.0'), readOnly: true } });
        const dialog = new SettingsDialogModel(bridge);
        await dialog.load();
        const failure = await dialog.save().then(
            () => null,
            (e: unknown) => e,
        );
        expect(saveFailedText(failureText(failure))).toBe(`The settings could not be saved: ${readOnly}.`);
    });

    it('says what used to go unsaid, and clears a line that no longer holds', async () => {
        // A link without a browser to open it.
        const links = setUp({ bridge: { files: FULL_FOLDER('2.0'), noBrowser: true }, links: LINKS });
        await links.launcher.start();
        await links.launcher.openAddress(links.launcher.state.links![0].url);
        expect(links.launcher.state.notice).toBe(
            'The link could not be opened: no web browser could be started for it; is a default web browser set?',
        );
        // A link of the pack's that is no web address is the pack's to mend.
        const notWeb: [string, string][] = [
            ['mailto:team@example.org', 'it is an e-mail address, which the launcher does not open'],
            ['ftp://files.test/notes.txt', 'it begins with ftp: where a web address begins with http:// or https://'],
            ['wiki.test/start', 'it is not a web address (http:// or https://)'],
        ];
        for (const [url, what] of notWeb) {
            await links.launcher.openAddress(url);
            expect(links.launcher.state.notice, url).toBe(
                `The link could not be opened: ${what}; the link is the pack's to mend, so please tell the pack's makers`,
            );
        }

        // The missing-PlugY box replaces an earlier start's failure line.
        const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') } });
        await launcher.start();
        const run = bridge.runCommand;
        bridge.runCommand = () =>
            Promise.reject(new BridgeError('runCommand', 'PlugY.exe stopped right after it started (exit code 53)'));
        await launcher.play();
        expect(launcher.state.notice).toBe(
            'The game could not be started: PlugY.exe stopped right after it started (exit code 53)',
        );
        bridge.runCommand = run;
        bridge.files.delete('PlugY.exe');
        await launcher.play();
        expect(bridge.messages.length).toBe(1);
        expect(launcher.state.notice).toBe('');

        // A key of the wrong type in launcher-remotes.json, as the shell says it.
        const wrongType =
            'The links list address in launcher-remotes.json ("links") is not written as an address in quotes, so the launcher uses its own; correct it in the file';
        const config = setUp({ bridge: { files: FULL_FOLDER('2.0') }, configNotice: wrongType });
        await config.launcher.start();
        expect(config.launcher.state.notice).toBe(wrongType);
    });

    it('a game that fails after Play is free again is said on the notice line', async () => {
        const ends = later<string | null>();
        const { bridge, launcher } = setUp({
            bridge: { files: FULL_FOLDER('2.0'), programEnds: () => ends.promise },
            launcher: { playPauseMs: 50 },
        });
        await launcher.start();
        const play = launcher.play();
        expect(launcher.state.starting).toBe(true);
        await play;
        await new Promise((r) => setTimeout(r, 80));
        // Play takes clicks again while the game is still watched.
        expect(launcher.state.starting).toBe(false);
        expect(launcher.state.notice).toBe('');
        ends.resolve('PlugY.exe stopped with an error 20 seconds after it started');
        await new Promise((r) => setTimeout(r, 0));
        expect(launcher.state.notice).toBe(
            'The game stopped: PlugY.exe stopped with an error 20 seconds after it started. Press Play to start it again.',
        );
        expect(bridge.commands.length).toBe(1);

        // A game that keeps running says nothing, and a good start clears the line.
        const fine = setUp({ bridge: { files: FULL_FOLDER('2.0'), programEnds: async () => null } });
        await fine.launcher.start();
        await fine.launcher.play();
        await new Promise((r) => setTimeout(r, 0));
        expect(fine.launcher.state.notice).toBe('');
    });
    it('every outcome of a start reads as what happened and what to do, never as a system error', async () => {
        // The shell's words for each outcome (its native tests hold them to the
        // system's causes); the details went to its output.
        const wine =
            '; it runs through Wine, so check that Wine can run Windows programs here (on Debian the wine32 package must be installed too)';
        const cases: { name: string; start?: string; watch?: string | null; line: string }[] = [
            {
                name: 'exec format error',
                start: 'PlugY.exe is not a program this computer can run; put a working copy of PlugY.exe in the game folder',
                line: 'The game could not be started: PlugY.exe is not a program this computer can run; put a working copy of PlugY.exe in the game folder',
            },
            {
                name: 'out of processes',
                start: 'PlugY.exe could not be started because the computer is short of resources; close some programs and try again',
                line: 'The game could not be started: PlugY.exe could not be started because the computer is short of resources; close some programs and try again',
            },
            {
                name: 'a broken Windows program under Wine',
                start: `PlugY.exe stopped with an error right after it started${wine}`,
                line: `The game could not be started: PlugY.exe stopped with an error right after it started${wine}`,
            },
            {
                name: 'a crash 20 s in',
                watch: 'PlugY.exe crashed 20 seconds after it started',
                line: 'The game stopped: PlugY.exe crashed 20 seconds after it started. Press Play to start it again.',
            },
            // Ended from a task manager: the shell reports no failure.
            { name: 'ended by signal 15', watch: null, line: '' },
        ];
        for (const c of cases) {
            const { bridge, launcher } = setUp({
                bridge: { files: FULL_FOLDER('2.0'), programEnds: async () => c.watch ?? null },
            });
            await launcher.start();
            if (c.start) bridge.runCommand = () => Promise.reject(new BridgeError('runCommand', c.start!));
            await launcher.play();
            await new Promise((r) => setTimeout(r, 0));
            expect(launcher.state.notice, c.name).toBe(c.line);
            expect(launcher.state.notice, c.name).not.toMatch(/launcher's output|signal|errno|Exec format|exit code/);
        }
        expect(gameStoppedNotice('x')).not.toMatch(/output/);
    });

    it('Play says nothing that does not hold: no "Starting…" under the missing-PlugY box, no earlier end at a new start', async () => {
        // The box stays open until the player closes it.
        const closed = later<void>();
        const { bridge, launcher } = setUp({ bridge: { files: { ...FULL_FOLDER('2.0') } } });
        await launcher.start();
        bridge.files.delete('PlugY.exe');
        const box = bridge.messageBox;
        bridge.messageBox = async (...args) => {
            await box(...args);
            await closed.promise;
        };
        const play = launcher.play();
        for (let i = 0; i < 20 && bridge.messages.length === 0; i++) await new Promise((r) => setTimeout(r, 0));
        expect(bridge.messages.length).toBe(1);
        expect(launcher.state.starting).toBe(false);
        await launcher.play(); // a click meanwhile opens no second box
        expect(bridge.messages.length).toBe(1);
        closed.resolve();
        await play;
        expect(launcher.state.starting).toBe(false);

        // A game that stopped: its line goes at the next click, not when that
        // start's first watch is over.
        const firstEnds = later<string | null>();
        const outcomes = [firstEnds.promise, new Promise<string | null>(() => undefined)];
        const again = setUp({ bridge: { files: FULL_FOLDER('2.0'), programEnds: () => outcomes.shift()! } });
        await again.launcher.start();
        await again.launcher.play();
        firstEnds.resolve('PlugY.exe stopped with an error 20 seconds after it started');
        await new Promise((r) => setTimeout(r, 0));
        expect(again.launcher.state.notice).toMatch(/^The game stopped: /);
        const starting = later<void>();
        const run = again.bridge.runCommand;
        again.bridge.runCommand = async (name, args) => {
            await starting.promise; // the shell's first watch
            return run(name, args);
        };
        const second = again.launcher.play();
        await new Promise((r) => setTimeout(r, 0));
        expect(again.launcher.state.starting).toBe(true);
        expect(again.launcher.state.notice).toBe('');
        starting.resolve();
        await second;
        expect(again.bridge.commands.length).toBe(2);
    });
});
