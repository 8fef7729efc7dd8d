// The Settings dialog: crafting league, save path, Cancel and Save.

import type { Launcher } from '../core/launcher';
import type { SettingsDialogModel } from '../core/settingsDialog';
import { el } from './dom';

export interface SettingsDialogView {
  root: HTMLElement;
  open(): Promise<void>;
}

export function createSettingsDialog(model: SettingsDialogModel, launcher: Launcher): SettingsDialogView {
  let created: Promise<void> | null = null;
  let busy = false;

  const league = el('input', { type: 'checkbox', id: 'crafting-league', class: 'red-checkbox' });
  const savePath = el('input', { type: 'text', id: 'save-path', readonly: '' });
  const changePath = el('button', { type: 'button', class: 'secondary' }, 'Change Save Path');
  const cancel = el('button', { type: 'button', class: 'secondary' }, 'Cancel');
  const save = el('button', { type: 'button', class: 'primary' }, 'Save');
  const close = el('button', { type: 'button', class: 'dialog-close', 'aria-label': 'Close' }, '\u00d7');
  const error = el('p', { class: 'dialog-error', role: 'alert' });

  const dialog = el(
    'section',
    { class: 'dialog', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'settings-title' },
    close,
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
    error,
    el('div', { class: 'dialog-buttons' }, cancel, save),
  );
  const root = el('div', { class: 'overlay', hidden: '' }, dialog);

  function show(): void {
    league.checked = model.launcherSettings.craftingLeague;
    savePath.value = model.savePath;
  }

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
      root.hidden = true;
      error.textContent = '';
    }
  }
  cancel.addEventListener('click', () => void dismiss());
  close.addEventListener('click', () => void dismiss());
  root.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') void dismiss();
  });

  save.addEventListener('click', async () => {
    if (busy) return;
    busy = true;
    let saved;
    try {
      saved = await model.save();
    } catch {
      error.textContent = 'The settings could not be saved.';
      return;
    } finally {
      busy = false;
    }
    root.hidden = true;
    error.textContent = '';
    await launcher.applySavedSettings(saved);
  });

  return {
    root,
    async open() {
      created ??= model.load().catch(() => undefined);
      await created;
      show();
      root.hidden = false;
      league.focus();
    },
  };
}
