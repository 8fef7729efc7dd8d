// The Settings dialog's own state: the launcher settings and the game
// settings tree, read from their files and written back compact on Save.

import type { Bridge } from '../bridge/Bridge';
import { defaultGameSettings } from './defaultGameSettings';
import { FILES, folderFrom, localPath } from './files';
import {
    defaultLauncherSettings,
    isObject,
    parseJsonObject,
    parseLauncherSettings,
    type LauncherSettings,
} from './model';

type Tree = Record<string, unknown>;

export const UNREADABLE_GAME_SETTINGS_NOTE =
    'Morvane.json could not be read, so Save leaves it as it is and the save path cannot be changed here.';

// The dialog's line when Save failed, with the shell's reason.
export const saveFailedText = (reason: string) => `The settings could not be saved: ${reason}.`;
// Save wrote the launcher settings, then could not write "Morvane.json".
export const gameSettingsNotSavedText = (reason: string) =>
    `The Crafting League choice was saved, but the save path could not be: ${reason}.`;

// Save failed after the launcher settings were written: they hold, and the
// files for them are due.
export class GameSettingsNotSaved extends Error {
    constructor(
        readonly cause: unknown,
        readonly saved: LauncherSettings,
    ) {
        super(cause instanceof Error ? cause.message : String(cause));
        this.name = 'GameSettingsNotSaved';
    }
}

export class SettingsDialogModel {
    launcherSettings: LauncherSettings = defaultLauncherSettings();
    // Null when "Morvane.json" exists but neither it nor its backup could be
    // read: the default tree must not be written over the player's file.
    gameSettings: Tree | null = defaultGameSettings();
    // A line for the dialog, empty when there is nothing to say.
    note = '';

    constructor(readonly bridge: Bridge) {}

    private async folder(): Promise<string> {
        return folderFrom(await this.bridge.resourceDir());
    }

    // Reads both files. A launcher settings file that cannot be read gives the
    // default; a "Morvane.json" that exists but cannot be read is taken from
    // its backup, and when that fails too it is left alone (see note); only a
    // missing file gives the default tree.
    async load(): Promise<void> {
        const folder = await this.folder();
        const launcherText = await this.bridge
            .readTextFile(localPath(folder, FILES.launcherSettings))
            .catch(() => null);
        this.launcherSettings =
            (launcherText !== null && parseLauncherSettings(launcherText)) || defaultLauncherSettings();
        this.gameSettings = await this.readGameSettings(folder);
        this.note = this.gameSettings ? '' : UNREADABLE_GAME_SETTINGS_NOTE;
    }

    private async readGameSettings(folder: string): Promise<Tree | null> {
        const main = localPath(folder, FILES.gameSettings);
        // A file the shell cannot even look at is not taken as missing.
        const present = await this.bridge.exists(main).catch(() => null);
        if (present === false) return defaultGameSettings();
        for (const name of [FILES.gameSettings, FILES.gameSettingsBackup]) {
            const text = await this.bridge.readTextFile(localPath(folder, name)).catch(() => null);
            const tree = text === null ? null : parseJsonObject(text);
            if (tree) return tree;
        }
        return null;
    }

    get gameSettingsEditable(): boolean {
        return this.gameSettings !== null;
    }

    get savePath(): string {
        const value = this.group('other', false)?.save_path;
        return typeof value === 'string' ? value : '';
    }

    set savePath(path: string) {
        const group = this.group('other', true);
        if (group) group.save_path = path;
    }

    // "classic_game_settings"/<name>, created in place when asked to.
    private group(name: string, create: boolean): Tree | null {
        if (!this.gameSettings) return null;
        let classic = this.gameSettings.classic_game_settings;
        if (!isObject(classic)) {
            if (!create) return null;
            classic = this.gameSettings.classic_game_settings = {};
        }
        const c = classic as Tree;
        if (!isObject(c[name])) {
            if (!create) return null;
            c[name] = {};
        }
        return c[name] as Tree;
    }

    async changeSavePath(): Promise<boolean> {
        if (!this.gameSettingsEditable) return false;
        const chosen = await this.bridge.pickFolder({ directory: true, multiple: false, defaultPath: this.savePath });
        if (typeof chosen !== 'string' || chosen === '') return false;
        this.savePath = chosen;
        return true;
    }

    async save(): Promise<LauncherSettings> {
        const folder = await this.folder();
        await this.bridge.writeTextFile(
            localPath(folder, FILES.launcherSettings),
            JSON.stringify(this.launcherSettings),
        );
        if (this.gameSettings) {
            try {
                await this.bridge.writeTextFile(
                    localPath(folder, FILES.gameSettings),
                    JSON.stringify(this.gameSettings),
                );
            } catch (e) {
                throw new GameSettingsNotSaved(e, { ...this.launcherSettings });
            }
        }
        return { ...this.launcherSettings };
    }
}
