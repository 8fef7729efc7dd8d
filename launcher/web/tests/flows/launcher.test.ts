import { describe, expect, it } from 'vitest';

import { UPDATE_FAILED_NOTICE } from '../../src/core/launcher';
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
      fetchRemote: (url) => (url === REMOTES.manifest ? manifestArrives.promise : Promise.reject(new Error('offline'))),
    });

    // The first start-up does not wait for the remote manifest.
    await launcher.startup();
    expect(bridge.text('mrvn-emberfall-launcher.json')).toBe('{"craftingLeague":false}');
    expect(bridge.downloads).toEqual(UPDATE);
    expect(bridge.text('mrvndata.mpq')).toBe('standard archive');
    expect(bridge.text('BH.dll')).toBe('plug-in');
    expect(JSON.parse(bridge.text('mrvn-emberfall.json')!)).toEqual(manifest('2.0'));
    expect(launcher.state.version).toBe('1.1.2');
    expect(launcher.state.updating).toBe(false);
    // The manifest was written last.
    expect(bridge.writes.slice(-3)).toEqual(['mrvndata.mpq', 'BH.dll', 'mrvn-emberfall.json']);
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
      fetchRemote: (url) => (url === REMOTES.manifest ? manifestArrives.promise : Promise.reject(new Error('offline'))),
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
    expect(bridge.text('mrvndata.mpq')).toBe('league archive');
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
    expect(launcher.state.notice).toBe(UPDATE_FAILED_NOTICE);
  });

  it('runs at most one update at a time', async () => {
    const gate = later<void>();
    const { bridge, launcher } = setUp({
      bridge: { files: FULL_FOLDER('1.0'), beforeDownload: () => gate.promise },
    });
    const first = launcher.update({ craftingLeague: false });
    const second = launcher.update({ craftingLeague: true });
    await Promise.resolve();
    expect(launcher.state.updating).toBe(true);
    await launcher.play(); // ignored while updating
    expect(bridge.commands).toEqual([]);

    gate.resolve();
    expect(await first).toBe(true);
    expect(await second).toBe(true);
    expect(bridge.downloads).toEqual(UPDATE);
    expect(launcher.state.updating).toBe(false);
  });

  it('a later update clears the failure line', async () => {
    const remotes = { ...remoteFiles('2.0'), [ARCHIVE_URL]: { status: 404, body: '' } };
    const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('1.0'), remotes } });
    expect(await launcher.update({ craftingLeague: false })).toBe(false);
    expect(launcher.state.notice).toBe(UPDATE_FAILED_NOTICE);
    remotes[ARCHIVE_URL] = { body: 'fixed' };
    expect(await launcher.update({ craftingLeague: false })).toBe(true);
    expect(launcher.state.notice).toBe('');
    expect(bridge.text('mrvndata.mpq')).toBe('fixed');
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
    expect(launcher.state.notice).toBe(UPDATE_FAILED_NOTICE);
    expect(bridge.commands).toEqual([{ name: 'PlugY', args: [] }]);
    expect(bridge.text('mrvndata.mpq')).toBe('old archive');
  });

  it('reports a game that cannot be started', async () => {
    const { bridge, launcher } = setUp({ bridge: { files: FULL_FOLDER('2.0') } });
    await launcher.start();
    bridge.runCommand = async () => {
      throw new Error('runCommand: Wine is not installed');
    };
    await launcher.play();
    expect(launcher.state.notice).toContain('The game could not be started');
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
