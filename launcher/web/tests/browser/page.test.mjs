// The built page in Chromium, with the in-memory bridge and the remote files
// served from 127.0.0.1.

import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { OUTPUT, manifest, startHarness } from './harness.mjs';

const FULL = (version) => ({
    'PlugY.exe': 'starter',
    'mrvndata.mpq': 'old archive',
    'BH.dll': 'old plug-in',
    'mrvn-emberfall.json': JSON.stringify(manifest(version)),
    'mrvn-emberfall-launcher.json': '{"craftingLeague":false}',
    'mrvn-emberfall-installed.json': '{"craftingLeague":false}',
});

const until = async (check, what, ms = 10000) => {
    const end = Date.now() + ms;
    for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await new Promise((r) => setTimeout(r, 50));
    }
};

describe('launcher page in Chromium', { timeout: 120000 }, () => {
    let h;
    before(async () => {
        await mkdir(OUTPUT, { recursive: true });
        h = await startHarness();
    });
    after(async () => h?.stop());

    it('first start with only PlugY: downloads the pack and shows the main screen', async () => {
        h.serveRelease('2.0');
        const { page, context, bridge, errors } = await h.openPage({ files: { 'PlugY.exe': 'starter' } });
        const files = await until(async () => {
            const f = await bridge.files();
            return f['mrvn-emberfall.json'] && f;
        }, 'the update');
        assert.equal(files['mrvndata.mpq'], 'MPQ\x1Astandard archive');
        assert.equal(files['BH.dll'], 'MZ plug-in');
        assert.equal(files['mrvn-emberfall-launcher.json'], '{"craftingLeague":false}');

        await page.getByRole('button', { name: 'Wiki' }).waitFor();
        assert.equal(await page.locator('.title-small').textContent(), 'Morvane SP');
        assert.equal(await page.locator('.title-large').textContent(), 'Emberfall');
        assert.deepEqual(await page.locator('.link-button').allTextContents(), ['Discord', 'Wiki']);
        assert.equal(await page.locator('.notes-card .card-title').textContent(), 'Latest Patch Notes');
        assert.equal(await page.locator('.notes-card .card-detail').textContent(), 'v2.0 - 2026-12-01');
        assert.equal(await page.locator('.play-card').textContent(), 'PlayMRVN SP: Emberfall');
        assert.equal(await page.locator('.version-label').textContent(), 'v1.1.2');
        assert.equal(await page.locator('.settings-button').isEnabled(), true);

        // The context menu is suppressed.
        const prevented = await page.evaluate(
            () => !document.body.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })),
        );
        assert.equal(prevented, true);

        // Links and patch notes go to the system browser through the bridge.
        await page.getByRole('button', { name: 'Wiki' }).click();
        await page.locator('.notes-card').click();
        await until(async () => (await bridge.get('opened')).length === 2, 'the addresses');
        assert.deepEqual(await bridge.get('opened'), ['https://wiki.test', 'https://notes.test/2.0']);

        await page.screenshot({ path: join(OUTPUT, 'main-screen.png') });
        assert.deepEqual(errors, []);
        await context.close();
    });

    it('Play with current files starts PlugY without downloading', async () => {
        // The remote server sends no CORS headers and the links list sits behind
        // a redirect to another host: the documents still arrive, so the patch
        // notes, the links and the version comparison work.
        h.serveRelease('2.0');
        const { page, context, bridge } = await h.openPage({ files: FULL('2.0') });
        await page.locator('.notes-card .card-detail', { hasText: 'v2.0' }).waitFor();
        await page.getByRole('button', { name: 'Wiki' }).waitFor();
        assert.ok(h.requests.includes('/remote/cdn/links.json'), 'the redirect was followed');
        await page.locator('.play-card').click();
        await until(async () => (await bridge.get('commands')).length === 1, 'the game start');
        assert.deepEqual(await bridge.get('commands'), [{ name: 'PlugY', args: [] }]);
        assert.deepEqual(await bridge.get('downloads'), []);
        // While it takes no clicks, Play says that the game is starting, dimmed
        // as Settings is while updating; then it is Play again.
        const look = () =>
            page.locator('.play-card').evaluate((e) => ({
                title: e.querySelector('.card-title').textContent,
                disabled: e.disabled,
                opacity: getComputedStyle(e).opacity,
            }));
        assert.deepEqual(await look(), { title: 'Starting\u2026', disabled: true, opacity: '0.4' });
        await page.locator('.play-card .card-title', { hasText: /^Play$/ }).waitFor();
        assert.deepEqual(await look(), { title: 'Play', disabled: false, opacity: '1' });
        await context.close();
    });

    it('Play without PlugY.exe shows the error message', async () => {
        h.serveRelease('2.0');
        const files = FULL('2.0');
        delete files['PlugY.exe'];
        const { page, context, bridge } = await h.openPage({ files });
        await page.locator('.version-label', { hasText: 'v1.1.2' }).waitFor();
        await page.locator('.play-card').click();
        await until(async () => (await bridge.get('messages')).length === 1, 'the message');
        assert.deepEqual(await bridge.get('messages'), [
            {
                title: 'Error',
                kind: 'error',
                text: 'PlugY.exe not found. \n\nMake sure this launcher is installed in the same folder as PlugY.exe.',
            },
        ]);
        assert.deepEqual(await bridge.get('commands'), []);
        await context.close();
    });

    it('while updating, Play shows the loader and Play and Settings are disabled; a failure is reported', async () => {
        h.serveRelease('3.0', {
            // Long enough to be seen updating on a loaded machine.
            '/releases/latest/mrvndata.mpq': { body: 'MPQ\x1Anew archive', delay: 4000 },
            '/releases/latest/BH.dll': { status: 500, body: 'oops' },
        });
        const { page, context, bridge } = await h.openPage({ files: FULL('2.0') });
        await page.locator('.play-card', { hasText: 'Updating' }).waitFor();
        assert.equal(await page.locator('.play-card').isDisabled(), true);
        assert.equal(await page.locator('.settings-button').isDisabled(), true);
        assert.equal(await page.locator('.play-card .dots i').count(), 3);
        assert.equal(
            await page
                .locator('.dots i')
                .first()
                .evaluate((e) => getComputedStyle(e).backgroundColor),
            'rgb(220, 38, 38)',
        );

        await page.locator('.notice', { hasText: 'Update failed: BH.dll could not be downloaded' }).waitFor();
        assert.equal(await page.locator('.play-card').isEnabled(), true);
        // The archive arrived but is not stored without the rest of its release.
        const files = await bridge.files();
        assert.equal(files['mrvndata.mpq'], 'old archive');
        assert.equal(files['BH.dll'], 'old plug-in');
        assert.equal(JSON.parse(files['mrvn-emberfall.json']).version, '2.0');
        await context.close();
    });

    it('long link titles, many links and a long version and date stay inside their areas', async () => {
        const long = 'A very long title that goes on and on '.repeat(20);
        h.serveRelease('2.0', {
            '/mrvn-emberfall.json': {
                body: JSON.stringify({ ...manifest('2.0'), version: '2.0' + '.0'.repeat(200), date: long }),
            },
            '/cdn/links.json': {
                body: JSON.stringify({
                    sublinks: Array.from({ length: 100 }, (_, i) => ({
                        title: `${i} ${long.slice(0, 200)}`,
                        url: 'https://l.test',
                    })),
                }),
            },
        });
        const { page, context } = await h.openPage({ files: FULL('2.0') });
        await page.locator('.link-button').first().waitFor();
        await page.locator('.notes-card .card-detail', { hasText: 'v2.0' }).waitFor();
        const box = (selector) => page.locator(selector).first().boundingBox();
        const [links, cards, screen] = [await box('.links'), await box('.cards'), await box('.screen')];
        assert.ok(links.y + links.height <= cards.y, `the links (${JSON.stringify(links)}) reach over the cards`);
        assert.ok(
            links.x >= screen.x && links.x + links.width <= screen.x + screen.width,
            'the links leave the screen',
        );
        const buttons = await page.locator('.link-button').count();
        assert.ok(buttons <= 8, `${buttons} link buttons drawn`);
        for (const text of await page.locator('.link-button').allTextContents()) assert.ok(text.length <= 32, text);
        const detail = await page.locator('.notes-card .card-detail').textContent();
        assert.ok(detail.length <= 1 + 24 + 3 + 32, detail);
        const [notes, detailBox] = [await box('.notes-card'), await box('.notes-card .card-detail')];
        assert.ok(detailBox.x + detailBox.width <= notes.x + notes.width, 'the version line leaves its card');
        await page.screenshot({ path: join(OUTPUT, 'long-links.png') });
        await context.close();
    });

    it('the Settings dialog: shows the defaults, Cancel drops edits, Save writes both files and updates', async () => {
        h.serveRelease('2.0');
        const { page, context, bridge } = await h.openPage({ files: FULL('2.0'), folderChoice: 'D:\\Saves' });
        await page.locator('.notes-card .card-detail', { hasText: 'v2.0' }).waitFor();
        await page.getByRole('button', { name: 'Settings' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.waitFor();

        assert.equal(await dialog.locator('h2').textContent(), 'Settings');
        assert.equal(await page.getByLabel('Crafting League').isChecked(), false);
        assert.equal(await page.getByLabel('Save Path').inputValue(), 'C:\\Program Files (x86)\\MRVN-Emberfall\\Save');
        assert.equal(await page.getByLabel('Save Path').getAttribute('readonly'), '');
        const text = await dialog.textContent();
        for (const part of [
            'Uniques, sets, and runewords are prevented from drops/creation',
            'Warning: Changing this too often has potential to brick your characters/stash. Make sure to always backup!',
            'The directory that your characters and stash saves are located',
            'Change Save Path',
        ])
            assert.ok(text.includes(part), part);
        const look = await dialog.evaluate((d) => {
            const s = getComputedStyle(d);
            const o = getComputedStyle(d.parentElement);
            return {
                bg: s.backgroundColor,
                border: s.borderTopColor,
                width: d.getBoundingClientRect().width,
                overlay: o.backgroundColor,
                blur: o.backdropFilter,
            };
        });
        assert.deepEqual(look, {
            bg: 'rgb(10, 10, 10)',
            border: 'rgb(107, 114, 128)',
            width: 820 * 0.7,
            overlay: 'rgba(0, 0, 0, 0.65)',
            blur: 'blur(5px)',
        });
        assert.equal(await page.locator('.warning').evaluate((e) => getComputedStyle(e).color), 'rgb(220, 38, 38)');
        await page.screenshot({ path: join(OUTPUT, 'settings-dialog.png') });

        // Cancel forgets the edits.
        await page.getByLabel('Crafting League').check();
        await page.getByRole('button', { name: 'Change Save Path' }).click();
        await until(async () => (await page.getByLabel('Save Path').inputValue()) === 'D:\\Saves', 'the chosen folder');
        await page.getByRole('button', { name: 'Cancel' }).click();
        await dialog.waitFor({ state: 'hidden' });
        await page.getByRole('button', { name: 'Settings' }).click();
        assert.equal(await page.getByLabel('Crafting League').isChecked(), false);
        assert.equal(await page.getByLabel('Save Path').inputValue(), 'C:\\Program Files (x86)\\MRVN-Emberfall\\Save');

        // Save writes both files compact, then fetches the league archive.
        await page.getByLabel('Crafting League').check();
        await page.getByRole('button', { name: 'Change Save Path' }).click();
        await until(async () => (await page.getByLabel('Save Path').inputValue()) === 'D:\\Saves', 'the chosen folder');
        await page.getByRole('button', { name: 'Save', exact: true }).click();
        await dialog.waitFor({ state: 'hidden' });
        const files = await until(async () => {
            const f = await bridge.files();
            return f['mrvndata.mpq'] === 'MPQ\x1Aleague archive' && f;
        }, 'the league archive');
        assert.equal(files['mrvn-emberfall-launcher.json'], '{"craftingLeague":true}');
        const game = JSON.parse(files['Morvane.json']);
        assert.equal(game.classic_game_settings.other.save_path, 'D:\\Saves');
        assert.equal(files['Morvane.json'], JSON.stringify(game));
        await context.close();
    });

    it('the dialog also closes with its close button and with Escape, dropping edits, even when the files cannot be read', async () => {
        h.serveRelease('2.0');
        const files = { ...FULL('2.0'), 'Morvane.json': '{broken', 'mrvn-emberfall-launcher.json': 'also broken' };
        const { page, context } = await h.openPage({ files });
        await page.locator('.notes-card .card-detail', { hasText: 'v2.0' }).waitFor();
        const dialog = page.getByRole('dialog');
        for (const close of [
            () => page.getByRole('button', { name: 'Close' }).click(),
            () => page.keyboard.press('Escape'),
        ]) {
            await page.getByRole('button', { name: 'Settings' }).click();
            await dialog.waitFor();
            await page.getByLabel('Crafting League').check();
            await close();
            await dialog.waitFor({ state: 'hidden' });
        }
        await page.getByRole('button', { name: 'Settings' }).click();
        assert.equal(await page.getByLabel('Crafting League').isChecked(), false);
        // Morvane.json could not be read: the dialog says so and offers no
        // folder change that Save would drop.
        assert.match(await page.locator('.dialog-note').textContent(), /Morvane\.json could not be read/);
        assert.equal(await page.getByRole('button', { name: 'Change Save Path' }).isDisabled(), true);
        await context.close();
    });

    it('Save in a read-only game folder keeps the reason on the dialog', async () => {
        h.serveRelease('2.0');
        const { page, context } = await h.openPage({ files: FULL('2.0'), readOnly: true });
        await page.locator('.notes-card .card-detail', { hasText: 'v2.0' }).waitFor();
        await page.getByRole('button', { name: 'Settings' }).click();
        await page.getByRole('button', { name: 'Save', exact: true }).click();
        await page.locator('.dialog-error', { hasText: 'could not be saved' }).waitFor();
        assert.equal(
            await page.locator('.dialog-error').textContent(),
            'The settings could not be saved: the game folder is read-only for you, so the launcher cannot store files in it; allow writing to the folder, or install the game in a folder of your own.',
        );
        assert.equal(await page.getByRole('dialog').isVisible(), true);
        await context.close();
    });

    it('Save whose Morvane.json is refused says what was saved, and switches the league at once', async () => {
        h.serveRelease('2.0');
        const { page, context, bridge } = await h.openPage({ files: FULL('2.0') });
        await page.locator('.notes-card .card-detail', { hasText: 'v2.0' }).waitFor();
        await page.getByRole('button', { name: 'Settings' }).click();
        await page.getByRole('dialog').waitFor();
        await page.evaluate(() => window.__mrvnTestBridge.refused.add('Morvane.json'));
        await page.getByLabel('Crafting League').check();
        await page.getByRole('button', { name: 'Save', exact: true }).click();
        await page.locator('.dialog-error', { hasText: 'was saved' }).waitFor();
        assert.equal(
            await page.locator('.dialog-error').textContent(),
            "The Crafting League choice was saved, but the save path could not be: Morvane.json in the launcher's folder is a link to a place outside it, which the launcher does not use.",
        );
        const files = await until(async () => {
            const f = await bridge.files();
            return f['mrvn-emberfall-installed.json'] === '{"craftingLeague":true}' && f;
        }, 'the league archive');
        assert.equal(files['mrvndata.mpq'], 'MPQ\x1Aleague archive');
        assert.equal(files['mrvn-emberfall-launcher.json'], '{"craftingLeague":true}');
        await context.close();
    });

    it('keeps keyboard focus inside the Settings dialog while it is open', async () => {
        h.serveRelease('2.0');
        const { page, context, bridge } = await h.openPage({ files: FULL('2.0') });
        await page.locator('.notes-card .card-detail', { hasText: 'v2.0' }).waitFor();
        await page.getByRole('button', { name: 'Settings' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.waitFor();
        const focusInDialog = () => page.evaluate(() => !!document.activeElement?.closest('[role=dialog]'));
        const seen = new Set();
        for (const key of [...Array(12).fill('Tab'), ...Array(12).fill('Shift+Tab')]) {
            await page.keyboard.press(key);
            assert.equal(await focusInDialog(), true, `focus left the dialog after ${key}`);
            seen.add(await page.evaluate(() => document.activeElement.textContent || document.activeElement.id));
        }
        assert.ok(seen.size >= 4, 'Tab moves between the dialog controls');
        // A click beside the dialog does not hand the keyboard to the screen.
        await page.mouse.click(5, 530);
        await page.keyboard.press('Tab');
        assert.equal(await focusInDialog(), true);
        await page.getByLabel('Crafting League').focus();
        await page.keyboard.press('Enter');
        await page.waitForTimeout(300);
        assert.deepEqual(await bridge.get('commands'), [], 'the game started from behind the dialog');
        assert.equal(await dialog.isVisible(), true);

        // Once the dialog is closed the screen takes the keyboard again.
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'hidden' });
        await page.locator('.play-card').focus();
        await page.keyboard.press('Enter');
        await until(async () => (await bridge.get('commands')).length === 1, 'the game start');
        await context.close();
    });
});
