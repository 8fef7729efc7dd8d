import { describe, expect, it } from 'vitest';

import { createTestBridge } from '../../src/bridge/testBridge';
import { defaultGameSettings } from '../../src/core/defaultGameSettings';
import { SettingsDialogModel, UNREADABLE_GAME_SETTINGS_NOTE } from '../../src/core/settingsDialog';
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
        expect(written).toContain(
            '"other":{"lng_file":"","installpath":"C:\\\\Program Files (x86)\\\\MRVN-Emberfall\\\\","save_path":"D:\\\\Saves"}',
        );
        expect(written.endsWith('"mrvn_game_settings":{"equipment_lock":{"enabled":true,"hotkey":"None"}}}')).toBe(
            true,
        );

        // Both files first, then the archive of the chosen league at once,
        // with the record of its league withdrawn during the store and
        // written after it.
        expect(bridge.writes.slice(-7)).toEqual([
            'mrvn-emberfall-launcher.json',
            'Morvane.json',
            'mrvn-emberfall-installed.json',
            'mrvndata.mpq',
            'BH.dll',
            'mrvn-emberfall.json',
            'mrvn-emberfall-installed.json',
        ]);
        expect(bridge.text('mrvn-emberfall-installed.json')).toBe('{"craftingLeague":true}');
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
            files: {
                'Morvane.json': JSON.stringify(tree, null, 4),
                'mrvn-emberfall-launcher.json': '{"craftingLeague":true}',
            },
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

    it('reads Morvane.json with a byte-order mark or from its backup, and never writes defaults over a file it could not read', async () => {
        const mine = { classic_game_settings: { other: { save_path: 'S:\\Mine' } }, mine: 1 };
        const backup = { classic_game_settings: { other: { save_path: 'G:\\FromBackup' } }, fromBackup: 1 };
        // `from`: the tree Save starts from; null when the file is left alone.
        const cases: {
            name: string;
            files: Record<string, string>;
            unreadable?: string[];
            refused?: string[];
            from: Record<string, unknown> | null;
        }[] = [
            {
                name: 'byte-order mark',
                files: { 'Morvane.json': '\uFEFF' + JSON.stringify(mine, null, 2) },
                from: mine,
            },
            {
                name: 'not JSON',
                files: { 'Morvane.json': '{broken', 'Morvane.json.bak': JSON.stringify(backup) },
                from: backup,
            },
            {
                name: 'not an object',
                files: { 'Morvane.json': '[1]', 'Morvane.json.bak': JSON.stringify(backup) },
                from: backup,
            },
            {
                name: 'read fails',
                files: { 'Morvane.json': JSON.stringify(mine), 'Morvane.json.bak': JSON.stringify(backup) },
                unreadable: ['Morvane.json'],
                from: backup,
            },
            { name: 'backup broken too', files: { 'Morvane.json': '{broken', 'Morvane.json.bak': '{' }, from: null },
            { name: 'no backup', files: { 'Morvane.json': '' }, from: null },
            { name: 'mark before broken text', files: { 'Morvane.json': '\uFEFF{broken' }, from: null },
            {
                name: 'the shell refuses to look at it',
                files: { 'Morvane.json': JSON.stringify(mine) },
                refused: ['Morvane.json'],
                from: null,
            },
        ];
        for (const c of cases) {
            const bridge = createTestBridge({
                files: { ...c.files },
                unreadable: c.unreadable,
                refused: c.refused,
                folderChoice: 'N:\\New',
            });
            const dialog = new SettingsDialogModel(bridge);
            await dialog.load();
            const before = c.files['Morvane.json'];
            if (c.from) {
                expect(dialog.note, c.name).toBe('');
                expect(dialog.savePath, c.name).toBe((c.from.classic_game_settings as any).other.save_path);
                expect(await dialog.changeSavePath(), c.name).toBe(true);
            } else {
                // The dialog says why, offers no folder change and shows no default.
                expect(dialog.note, c.name).toBe(UNREADABLE_GAME_SETTINGS_NOTE);
                expect(dialog.savePath, c.name).toBe('');
                expect(await dialog.changeSavePath(), c.name).toBe(false);
                expect(bridge.pickerStarts, c.name).toEqual([]);
            }
            dialog.launcherSettings = { craftingLeague: true };
            await dialog.save();
            expect(bridge.text('mrvn-emberfall-launcher.json'), c.name).toBe('{"craftingLeague":true}');
            if (c.from) {
                const expected = structuredClone(c.from) as any;
                expected.classic_game_settings.other.save_path = 'N:\\New';
                expect(bridge.text('Morvane.json'), c.name).toBe(JSON.stringify(expected));
            } else {
                expect(bridge.text('Morvane.json'), c.name).toBe(before);
                expect(bridge.writes, c.name).toEqual(['mrvn-emberfall-launcher.json']);
            }
        }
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
        expect(bridge.text('Morvane.json')).toBe(
            '{"keep":true,"classic_game_settings":{"other":{"save_path":"H:\\\\Saves"}}}',
        );
    });
});
