// The single screen: title, link buttons, patch notes, Play, Settings and
// the version label.

import type { Launcher } from '../core/launcher';
import { MAX_DATE, MAX_LINK_TITLE, MAX_VERSION, shorten } from '../core/model';
import { el } from './dom';

export interface MainScreen {
    root: HTMLElement;
    render(): void;
}

export function createMainScreen(launcher: Launcher, openSettings: () => void): MainScreen {
    const settingsButton = el('button', { class: 'settings-button', type: 'button' }, 'Settings');
    settingsButton.addEventListener('click', () => {
        if (!launcher.state.updating) openSettings();
    });

    const links = el('nav', { class: 'links', 'aria-label': 'Links' });

    const notesVersion = el('p', { class: 'card-detail' });
    const notesCard = el(
        'button',
        { class: 'card notes-card', type: 'button' },
        el('span', { class: 'card-title' }, 'Latest Patch Notes'),
        notesVersion,
    );
    notesCard.addEventListener('click', () => {
        const notes = launcher.state.remoteManifest?.latestPatchNotes;
        if (notes) void launcher.openAddress(notes);
    });

    const playTitle = el('span', { class: 'card-title' }, 'Play');
    const playDetail = el('p', { class: 'card-detail' }, 'MRVN SP: Emberfall');
    const playCard = el('button', { class: 'card play-card', type: 'button' }, playTitle, playDetail);
    playCard.addEventListener('click', () => void launcher.play());

    const notice = el('p', { class: 'notice', role: 'status' });
    const version = el('span', { class: 'version-label' });

    const root = el(
        'main',
        { class: 'screen' },
        settingsButton,
        el(
            'header',
            { class: 'title' },
            el('span', { class: 'title-small' }, 'Morvane SP'),
            el('h1', { class: 'title-large' }, 'Emberfall'),
        ),
        links,
        el('section', { class: 'cards' }, notesCard, playCard),
        notice,
        version,
    );

    function renderLinks(): void {
        const entries = launcher.state.links ?? [];
        links.replaceChildren(
            ...entries.map((link) => {
                const button = el(
                    'button',
                    { class: 'link-button', type: 'button' },
                    shorten(link.title, MAX_LINK_TITLE),
                );
                button.addEventListener('click', () => void launcher.openAddress(link.url));
                return button;
            }),
        );
    }

    function render(): void {
        const s = launcher.state;
        settingsButton.disabled = s.updating;
        settingsButton.classList.toggle('dimmed', s.updating);
        renderLinks();

        const manifest = s.remoteManifest;
        notesCard.hidden = !manifest;
        notesVersion.textContent = manifest
            ? `v${shorten(manifest.version, MAX_VERSION)} - ${shorten(manifest.date, MAX_DATE)}`
            : '';

        playCard.disabled = s.updating || s.starting;
        playCard.classList.toggle('updating', s.updating);
        // Play takes no clicks while the game starts: it says so, dimmed as
        // the Settings button is while updating.
        const starting = s.starting && !s.updating;
        playCard.classList.toggle('starting', starting);
        if (s.updating) {
            playTitle.replaceChildren(
                'Updating ',
                el('span', { class: 'dots', 'aria-hidden': 'true' }, el('i'), el('i'), el('i')),
            );
        } else {
            playTitle.replaceChildren(starting ? 'Starting\u2026' : 'Play');
        }

        notice.textContent = s.notice;
        version.textContent = s.version ? `v${s.version}` : '';
    }

    render();
    return { root, render };
}
