// The Settings dialog: crafting league, save path, Cancel and Save.

import type { Launcher } from '../core/launcher';
import { failureText, logFailure } from '../bridge/Bridge';
import {
    GameSettingsNotSaved,
    gameSettingsNotSavedText,
    saveFailedText,
    type SettingsDialogModel,
} from '../core/settingsDialog';
import { el } from './dom';

export interface SettingsDialogView {
    root: HTMLElement;
    open(): Promise<void>;
}

// `background` is the screen behind the dialog: while the dialog is open it
// takes neither focus nor clicks, and Tab cycles inside the dialog.
export function createSettingsDialog(
    model: SettingsDialogModel,
    launcher: Launcher,
    background: HTMLElement,
): SettingsDialogView {
    let created: Promise<void> | null = null;
    let busy = false;
    let focusBefore: HTMLElement | null = null;

    const league = el('input', { type: 'checkbox', id: 'crafting-league', class: 'red-checkbox' });
    const savePath = el('input', { type: 'text', id: 'save-path', readonly: '' });
    const changePath = el('button', { type: 'button', class: 'secondary' }, 'Change Save Path');
    const cancel = el('button', { type: 'button', class: 'secondary' }, 'Cancel');
    const save = el('button', { type: 'button', class: 'primary' }, 'Save');
    const closeButton = el('button', { type: 'button', class: 'dialog-close', 'aria-label': 'Close' }, '\u00d7');
    const error = el('p', { class: 'dialog-error', role: 'alert' });
    const note = el('p', { class: 'dialog-note', role: 'status' });

    const dialog = el(
        'section',
        { class: 'dialog', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'settings-title' },
        closeButton,
        el('h2', { id: 'settings-title' }, 'Settings'),
        el(
            'div',
            { class: 'field' },
            el('label', { class: 'checkbox-label', for: 'crafting-league' }, league, 'Crafting League'),
            el('p', { class: 'description' }, 'Uniques, sets, and runewords are prevented from drops/creation'),
            el(
                'p',
                { class: 'description' },
                el('span', { class: 'warning' }, 'Warning'),
                ': Changing this too often has potential to brick your characters/stash. Make sure to always backup!',
            ),
        ),
        el(
            'div',
            { class: 'field' },
            el('label', { for: 'save-path' }, 'Save Path'),
            savePath,
            el('p', { class: 'description' }, 'The directory that your characters and stash saves are located'),
            changePath,
        ),
        note,
        error,
        el('div', { class: 'dialog-buttons' }, cancel, save),
    );
    const root = el('div', { class: 'overlay', hidden: '' }, dialog);

    function show(): void {
        league.checked = model.launcherSettings.craftingLeague;
        savePath.value = model.savePath;
        changePath.disabled = !model.gameSettingsEditable;
        note.textContent = model.note;
    }

    function close(): void {
        root.hidden = true;
        error.textContent = '';
        background.inert = false;
        focusBefore?.focus();
        focusBefore = null;
    }

    const focusable = () =>
        [...dialog.querySelectorAll<HTMLButtonElement | HTMLInputElement>('button, input')].filter((e) => !e.disabled);

    league.addEventListener('change', () => {
        model.launcherSettings = { ...model.launcherSettings, craftingLeague: league.checked };
    });

    changePath.addEventListener('click', async () => {
        if (await model.changeSavePath().catch(() => false)) show();
    });

    // Cancel and close drop unsaved edits by reading the files again; the
    // dialog closes whatever the reads give.
    async function dismiss(): Promise<void> {
        if (busy) return;
        busy = true;
        try {
            await model.load().catch(() => undefined);
        } finally {
            busy = false;
            close();
        }
    }
    cancel.addEventListener('click', () => void dismiss());
    closeButton.addEventListener('click', () => void dismiss());
    root.addEventListener('keydown', (e) => {
        if (e.key === 'Escape') void dismiss();
        if (e.key !== 'Tab') return;
        const items = focusable();
        if (items.length === 0) return;
        const first = items[0];
        const last = items[items.length - 1];
        const at = document.activeElement;
        if (e.shiftKey && (at === first || !dialog.contains(at))) {
            e.preventDefault();
            last.focus();
        } else if (!e.shiftKey && (at === last || !dialog.contains(at))) {
            e.preventDefault();
            first.focus();
        }
    });
    // Focus that lands outside while the dialog is open (a click beside it)
    // is brought back.
    document.addEventListener('focusin', (e) => {
        if (!root.hidden && e.target instanceof Node && !root.contains(e.target)) focusable()[0]?.focus();
    });

    save.addEventListener('click', async () => {
        if (busy) return;
        busy = true;
        let saved;
        try {
            saved = await model.save();
        } catch (e) {
            logFailure(model.bridge, e instanceof GameSettingsNotSaved ? e.cause : e);
            if (!(e instanceof GameSettingsNotSaved)) {
                error.textContent = saveFailedText(failureText(e));
                return;
            }
            // The league was saved: its files are fetched now, and the dialog
            // stays open with what was not saved.
            error.textContent = gameSettingsNotSavedText(failureText(e.cause));
            busy = false;
            await launcher.applySavedSettings(e.saved);
            return;
        } finally {
            busy = false;
        }
        close();
        await launcher.applySavedSettings(saved);
    });

    return {
        root,
        async open() {
            created ??= model.load().catch(() => undefined);
            await created;
            show();
            focusBefore = document.activeElement instanceof HTMLElement ? document.activeElement : null;
            background.inert = true;
            root.hidden = false;
            league.focus();
        },
    };
}
