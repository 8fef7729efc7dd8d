// The files the launcher keeps in its folder, and how their paths are made.

export const FILES = {
    archive: 'mrvndata.mpq',
    leagueArchive: 'crafting-league-mrvndata.mpq',
    plugin: 'BH.dll',
    manifestCopy: 'mrvn-emberfall.json',
    launcherSettings: 'mrvn-emberfall-launcher.json',
    // Which league the stored archive is for, written after each whole store.
    installedRecord: 'mrvn-emberfall-installed.json',
    gameSettings: 'Morvane.json',
    gameSettingsBackup: 'Morvane.json.bak',
    starter: 'PlugY.exe',
} as const;

export const STARTER_COMMAND = 'PlugY';

// The folder as the shell reports it may carry the "\\?\" prefix.
export function folderFrom(resourceDir: string): string {
    return resourceDir.startsWith('\\\\?\\') ? resourceDir.slice(4) : resourceDir;
}

// Existence tests and the settings files use a backslash; downloads a slash.
export const localPath = (folder: string, name: string) => `${folder}\\${name}`;
export const downloadPath = (folder: string, name: string) => `${folder}/${name}`;
