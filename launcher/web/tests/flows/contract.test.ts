// The "Morvane.json" that the Settings dialog writes, kept as fixtures under
// tests/launcher/contract; the game-side settings tests load the same files.
// MRVN_WRITE_CONTRACT=1 rewrites the fixtures after an intended change.

import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { describe, expect, it } from 'vitest';

import { createTestBridge } from '../../src/bridge/testBridge';
import { SettingsDialogModel } from '../../src/core/settingsDialog';

const REPO = fileURLToPath(new URL('../../../../', import.meta.url));
const CONTRACT = `${REPO}tests/launcher/contract/`;

async function saveThroughDialog(files: Record<string, string>, chosenFolder: string): Promise<string> {
    const bridge = createTestBridge({ files, folderChoice: chosenFolder });
    const dialog = new SettingsDialogModel(bridge);
    await dialog.load();
    await dialog.changeSavePath();
    await dialog.save();
    return bridge.text('Morvane.json')!;
}

function expectFixture(name: string, written: string): void {
    if (process.env.MRVN_WRITE_CONTRACT === '1') writeFileSync(CONTRACT + name, written);
    expect(written).toBe(readFileSync(CONTRACT + name, 'utf8'));
}

describe('Morvane.json as the launcher writes it', () => {
    it('first save, before the game ever ran: the default tree with the chosen folder', async () => {
        const written = await saveThroughDialog({}, 'D:\\Jeux\\Émberfall\\Save');
        expectFixture('Morvane.first-save.json', written);
    });

    it('a file the game wrote (with some changed values), saved again with another folder', async () => {
        const gameWritten = readFileSync(`${REPO}tests/morvane/core/data/Morvane.default.json`, 'utf8')
            .replace('"gamma": 105', '"gamma": 200')
            .replace('"quick_cast": false', '"quick_cast": true')
            .replace('"default_channel": ""', '"default_channel": "Morvane"');
        expect(gameWritten).toContain('"gamma": 200');
        const written = await saveThroughDialog({ 'Morvane.json': gameWritten }, 'E:\\Saves');
        expectFixture('Morvane.resaved.json', written);
    });
});
