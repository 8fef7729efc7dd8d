import { describe, expect, it } from 'vitest';

import { createTestBridge } from '../../src/bridge/testBridge';
import { defaultGameSettings } from '../../src/core/defaultGameSettings';
import { SettingsDialogModel } from '../../src/core/settingsDialog';
import { FULL_FOLDER, LEAGUE_URL, PLUGIN_URL, REMOTES, remoteFiles, setUp } from './fixtures';

const DEFAULT_SAVE = 'C:\\Program Files (x86)\\MRVN-Emberfall\\Save';

describe('Settings dialog', () => {
  it('before the game ever ran, shows the default tree; Save writes it compact with the chosen path', async () => {
    const { bridge, launcher } = setUp({
      bridge: { files: FULL_FOLDER('2.0'), remotes: remoteFiles('2.0'), folderChoice: 'D:\\Saves' },
    });
    await launcher.start();
    const dialog = new SettingsDialogModel(bridge);
    await dialog.load();
    expect(dialog.gameSettings).toEqual(defaultGameSettings());
    expect(dialog.savePath).toBe(DEFAULT_SAVE);

    expect(await dialog.changeSavePath()).toBe(true);
    expect(bridge.pickerStarts).toEqual([DEFAULT_SAVE]);
    dialog.launcherSettings = { craftingLeague: true };
    const saved = await dialog.save();
    await launcher.applySavedSettings(saved);

    expect(bridge.text('mrvn-emberfall-launcher.json')).toBe('{"craftingLeague":true}');
    const written = bridge.text('Morvane.json')!;
    expect(written).not.toMatch(/\s(?=(?:[^"]*"[^"]*")*[^"]*$)/); // no whitespace outside texts
    expect(written.startsWith('{"classic_game_settings":{"audio":{"sound_mixer":0,"master_volume":0,')).toBe(true);
    expect(written).toContain('"other":{"lng_file":"","installpath":"C:\\\\Program Files (x86)\\\\MRVN-Emberfall\\\\","save_path":"D:\\\\Saves"}');
    expect(written.endsWith('"mrvn_game_settings":{"equipment_lock":{"enabled":true,"hotkey":"None"}}}')).toBe(true);

    // Both files first, then the archive of the chosen league at once.
    expect(bridge.writes.slice(-5)).toEqual([
      'mrvn-emberfall-launcher.json',
      'Morvane.json',
      'mrvndata.mpq',
      'BH.dll',
      'mrvn-emberfall.json',
    ]);
    expect(bridge.downloads).toEqual([LEAGUE_URL, PLUGIN_URL, REMOTES.manifest]);
    expect(launcher.state.settings).toEqual({ craftingLeague: true });
  });

  it('keeps the tree as read, with its order and unknown keys, and changes only the save path', async () => {
    const tree = {
      mrvn_game_settings: { equipment_lock: false, quick_cast: true },
      classic_game_settings: { video: { gamma: 300 }, other: { save_path: 'E:\\Old', lng_file: 'x' } },
      extra: [1, 2.5, 'three'],
    };
    const bridge = createTestBridge({
      files: { 'Morvane.json': JSON.stringify(tree, null, 4), 'mrvn-emberfall-launcher.json': '{"craftingLeague":true}' },
      folderChoice: 'F:\\New',
    });
    const dialog = new SettingsDialogModel(bridge);
    await dialog.load();
    expect(dialog.launcherSettings.craftingLeague).toBe(true);
    expect(dialog.savePath).toBe('E:\\Old');
    await dialog.changeSavePath();
    await dialog.save();
    expect(bridge.text('Morvane.json')).toBe(
      '{"mrvn_game_settings":{"equipment_lock":false,"quick_cast":true},' +
        '"classic_game_settings":{"video":{"gamma":300},"other":{"save_path":"F:\\\\New","lng_file":"x"}},' +
        '"extra":[1,2.5,"three"]}',
    );
  });

  it('reads an unreadable Morvane.json from its backup before falling back to defaults', async () => {
    const backup = { classic_game_settings: { other: { save_path: 'G:\\FromBackup' } } };
    const cases: { name: string; files: Record<string, string>; expected: string }[] = [
      { name: 'not JSON', files: { 'Morvane.json': '{broken', 'Morvane.json.bak': JSON.stringify(backup) }, expected: 'G:\\FromBackup' },
      { name: 'not an object', files: { 'Morvane.json': '[1]', 'Morvane.json.bak': JSON.stringify(backup) }, expected: 'G:\\FromBackup' },
      { name: 'backup broken too', files: { 'Morvane.json': '{broken', 'Morvane.json.bak': '{' }, expected: DEFAULT_SAVE },
      { name: 'no backup', files: { 'Morvane.json': '' }, expected: DEFAULT_SAVE },
    ];
    for (const c of cases) {
      const dialog = new SettingsDialogModel(createTestBridge({ files: c.files }));
      await dialog.load();
      expect(dialog.savePath, c.name).toBe(c.expected);
    }

    const failingRead = createTestBridge({
      files: { 'Morvane.json': JSON.stringify({ a: 1 }), 'Morvane.json.bak': JSON.stringify(backup) },
      unreadable: ['Morvane.json'],
    });
    const dialog = new SettingsDialogModel(failingRead);
    await dialog.load();
    expect(dialog.savePath).toBe('G:\\FromBackup');
  });

  it('Cancel reads both files again, dropping unsaved edits', async () => {
    const bridge = createTestBridge({
      files: { 'Morvane.json': '{"classic_game_settings":{"other":{"save_path":"S:\\\\Saves"}}}' },
      folderChoice: 'T:\\Elsewhere',
    });
    const dialog = new SettingsDialogModel(bridge);
    await dialog.load();
    dialog.launcherSettings = { craftingLeague: true };
    await dialog.changeSavePath();
    expect(dialog.savePath).toBe('T:\\Elsewhere');

    await dialog.load();
    expect(dialog.launcherSettings).toEqual({ craftingLeague: false });
    expect(dialog.savePath).toBe('S:\\Saves');
    expect(bridge.writes).toEqual([]);
  });

  it('a cancelled folder choice changes nothing; a tree without the group gets one', async () => {
    const bridge = createTestBridge({ files: { 'Morvane.json': '{"keep":true}' }, folderChoice: null });
    const dialog = new SettingsDialogModel(bridge);
    await dialog.load();
    expect(dialog.savePath).toBe('');
    expect(await dialog.changeSavePath()).toBe(false);
    dialog.savePath = 'H:\\Saves';
    await dialog.save();
    expect(bridge.text('Morvane.json')).toBe('{"keep":true,"classic_game_settings":{"other":{"save_path":"H:\\\\Saves"}}}');
  });
});
