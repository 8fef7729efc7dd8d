// The launcher's flows: start-up, local check, update and Play. The view
// only reads `state` and calls these.

import { failureCode, failureText, logFailure, type Bridge, type StoredDownload } from '../bridge/Bridge';
import { FILES, STARTER_COMMAND, downloadPath, folderFrom, localPath } from './files';
import {
    DocumentTooLarge,
    UNKNOWN_INSTALL,
    archiveDiffers,
    defaultLauncherSettings,
    installedRecordText,
    linksProblem,
    looksLikeWebPage,
    manifestProblem,
    parseDocument,
    parseInstalledRecord,
    parseLauncherSettings,
    parseLinks,
    parseManifest,
    sameLauncherSettings,
    type InstalledArchive,
    type LauncherSettings,
    type LinkEntry,
    type Manifest,
    type RemoteLocations,
} from './model';

export interface LauncherState {
    version: string;
    remoteManifest: Manifest | null;
    links: LinkEntry[] | null;
    localManifest: Manifest | null;
    settings: LauncherSettings;
    updating: boolean;
    // Play was pressed and takes no clicks until its start is over: the
    // checks, the first watch of the game and a short pause after it.
    starting: boolean;
    // One short line for the user, e.g. after a failed update.
    notice: string;
}

export const downloadFailedNotice = (file: string, reason: string) =>
    `Update failed: ${file} could not be downloaded: ${reason}`;
// The files of an update are stored together or not at all.
export const storeFailedNotice = (reason: string) => `Update failed: the new files could not be saved: ${reason}`;
// A body the shell refused: the reason says what came instead. No file of
// that update was replaced; `kept` when there were files to keep.
export const notTheFileNotice = (reason: string, kept = true) =>
    `Update failed: ${reason}${/[.?!]$/.test(reason) ? '' : '.'}${kept ? ' The files you had were kept.' : ''}`;
const leagueName = (craftingLeague: boolean) => (craftingLeague ? 'Crafting League' : 'standard');
// Play does not start the game on an archive of the other league: the
// update that would have brought the chosen one failed for `reason`.
export function archiveMissingNotice(chosen: LauncherSettings, installed: InstalledArchive, reason: string): string {
    const why = reason ? ` (${reason})` : '';
    if (typeof installed !== 'boolean')
        return `The game was not started: an earlier update was cut off, so the launcher cannot tell which game archive is installed${why}. Press Play to try again.`;
    const switchBack = chosen.craftingLeague ? 'untick Crafting League' : 'tick Crafting League';
    return (
        `The game was not started: the ${leagueName(chosen.craftingLeague)} archive is not installed yet${why}. ` +
        `Press Play to try again, or ${switchBack} in Settings to play with the ${leagueName(installed)} archive that is installed.`
    );
}
export const startFailedNotice = (reason: string) => `The game could not be started: ${reason}`;
export const gameStoppedNotice = (reason: string) => `The game stopped: ${reason}. Press Play to start it again.`;
export const linkFailedNotice = (reason: string) => `The link could not be opened: ${reason}`;
export const playFailedNotice = (reason: string) => `Play failed: ${reason}`;
export const checkFailedNotice = (reason: string) => `The launcher could not check its files: ${reason}`;
// What arrived in place of a remote document, in the player's words; the
// technical reason goes to the output.
export type DocumentFault = 'not-it' | 'wrong-kind' | 'damaged' | 'too-large';
const DOCUMENT_FAULTS: Record<DocumentFault, (what: string) => string> = {
    'not-it': (what) => `the server sent something that is not ${what} (is a Wi-Fi login page in the way?)`,
    // Readable, but not what the server should send: not a guess at the network.
    'wrong-kind': (what) => `the server sent something that is not ${what}; please tell the pack's makers`,
    damaged: (what) => `${what} on the server is damaged; please tell the pack's makers`,
    'too-large': (what) => `the server sent something far too large to be ${what}`,
};
export const unreadableReleaseNotice = (fault: DocumentFault) =>
    `The launcher cannot tell whether its files are current: ${DOCUMENT_FAULTS[fault]('the release information')}.`;
export const unreadableLinksNotice = (fault: DocumentFault) =>
    `The links cannot be shown: ${DOCUMENT_FAULTS[fault]('the links list')}.`;

// Where a line comes from; when several have one, the first of this order
// shows, below the shell's line about its configuration (which is often the
// cause of the others).
const NOTICE_ORDER = ['link', 'play', 'update', 'startup', 'release', 'links'] as const;
type NoticeSource = (typeof NOTICE_ORDER)[number] | 'config';

export interface LauncherOptions {
    // How long Play stays unavailable after it started the game, so that
    // repeated clicks do not start it again.
    playPauseMs?: number;
}

export const PLAY_PAUSE_MS = 3000;

export const missingStarterMessage = () =>
    `${FILES.starter} not found. \n\nMake sure this launcher is installed in the same folder as ${FILES.starter}.`;

export class Launcher {
    readonly state: LauncherState = {
        version: '',
        remoteManifest: null,
        links: null,
        localManifest: null,
        settings: defaultLauncherSettings(),
        updating: false,
        starting: false,
        notice: '',
    };

    private folder: Promise<string> | null = null;
    // The update that runs, and the one asked for with other settings while
    // it ran (only the latest such request is kept).
    private active: { settings: LauncherSettings; result: Promise<boolean> } | null = null;
    private queued: {
        settings: LauncherSettings;
        result: Promise<boolean>;
        settle: (result: Promise<boolean>) => void;
    } | null = null;
    private playing = false;
    // Counts Saves, so that a start-up that read the settings file before a
    // Save does not put the old settings back.
    private saves = 0;
    private readonly notices = new Map<NoticeSource, string>();
    // The settings of an update that start-up ran and that failed: the later
    // start-up checks (when a document arrives) do not try them again.
    private failedAtStartup: LauncherSettings | null = null;
    // The league of the archive this launcher stored whole, when it did: what
    // the files are, even when the record of it could not be written.
    private storedLeague: boolean | null = null;
    // Why the last update failed, in the player's words.
    private lastUpdateFailure = '';
    private readonly playPauseMs: number;
    private readonly listeners = new Set<() => void>();

    constructor(
        private readonly bridge: Bridge,
        private readonly remotes: RemoteLocations,
        options: LauncherOptions = {},
    ) {
        this.playPauseMs = options.playPauseMs ?? PLAY_PAUSE_MS;
        if (remotes.notice) this.notices.set('config', remotes.notice);
        this.showNotice();
    }

    onChange(listener: () => void): () => void {
        this.listeners.add(listener);
        return () => this.listeners.delete(listener);
    }

    private changed(): void {
        for (const l of this.listeners) l();
    }

    private showNotice(): void {
        const latest = NOTICE_ORDER.map((s) => this.notices.get(s)).find(Boolean);
        const notice = [this.notices.get('config'), latest].filter(Boolean).join('\n');
        // The output keeps what the player was told, beside the details.
        if (notice !== this.state.notice) this.bridge.log(`notice: ${JSON.stringify(notice)}`).catch(() => undefined);
        this.state.notice = notice;
    }

    // A failure: its line for the player, the whole of it for the output.
    private sayFailure(notice: (reason: string) => string, error: unknown, source: NoticeSource): void {
        logFailure(this.bridge, error);
        this.say(notice(failureText(error)), source);
    }

    private say(text: string, source: NoticeSource): void {
        if (text) this.notices.set(source, text);
        else this.notices.delete(source);
        this.showNotice();
        this.changed();
    }

    private clearNoticeFrom(source: NoticeSource): void {
        if (this.notices.has(source)) this.say('', source);
    }

    private resourceFolder(): Promise<string> {
        this.folder ??= this.bridge.resourceDir().then(folderFrom);
        return this.folder;
    }

    // Runs start-up now, and again when the manifest and when the links list
    // arrive (each fetched once). Resolves when all of that is done.
    start(): Promise<void> {
        this.failedAtStartup = null;
        const first = this.startup();
        const manifest = this.fetchOnce(
            this.remotes.manifest,
            'release information',
            (value) => {
                this.state.remoteManifest = parseManifest(value);
                return manifestProblem(value);
            },
            (fault) => this.say(fault ? unreadableReleaseNotice(fault) : '', 'release'),
        );
        const links = this.fetchOnce(
            this.remotes.links,
            'links list',
            (value) => {
                this.state.links = parseLinks(value);
                return linksProblem(value);
            },
            (fault) => this.say(fault ? unreadableLinksNotice(fault) : '', 'links'),
        );
        return Promise.all([first, manifest, links]).then(() => undefined);
    }

    // The shell fetches the two documents: the page's own fetch would need
    // CORS headers from the server and could not follow a redirect elsewhere.
    // `store` keeps a document and says what is wrong with it, if anything;
    // `said` gets the fault of one that arrived but cannot be used (null when
    // it can), and the output the technical reason.
    private async fetchOnce(
        url: string,
        name: string,
        store: (value: unknown) => string | null,
        said: (fault: DocumentFault | null) => void,
    ): Promise<void> {
        if (!url) return;
        const unusable = (fault: DocumentFault, reason: string) => {
            this.bridge.log(`${name}: ${reason}`).catch(() => undefined);
            said(fault);
        };
        let text: string;
        try {
            text = await this.bridge.fetchDocument(url);
        } catch (e) {
            // No data: no patch notes, no links, no version comparison. Only a
            // document the server sent too large is worth a line.
            if (/too large/.test(failureText(e))) unusable('too-large', failureText(e));
            return;
        }
        let value: unknown;
        try {
            value = parseDocument(text);
        } catch (e) {
            if (e instanceof DocumentTooLarge) unusable('too-large', e.message);
            else if (looksLikeWebPage(text)) unusable('not-it', 'it is a web page, not JSON');
            else unusable('wrong-kind', text.trim() === '' ? 'it is empty' : 'it is not valid JSON');
            return;
        }
        const problem = store(value);
        if (problem) unusable('damaged', problem);
        else said(null);
        this.changed();
        await this.startup();
    }

    // A failing bridge call (a file the shell refuses, say) ends the check
    // with a line for the player instead of an unhandled rejection.
    async startup(): Promise<void> {
        try {
            this.state.version = await this.bridge.version();
            this.changed();
            const folder = await this.resourceFolder();

            const savesBefore = this.saves;
            const settingsPath = localPath(folder, FILES.launcherSettings);
            let settings: LauncherSettings | null = null;
            if (await this.bridge.exists(settingsPath)) {
                settings = await this.bridge.readTextFile(settingsPath).then(parseLauncherSettings, () => null);
            }
            if (!settings) {
                settings = defaultLauncherSettings();
                await this.bridge.writeTextFile(settingsPath, JSON.stringify(settings)).catch(() => undefined);
            }
            if (this.saves === savesBefore) this.state.settings = settings;

            if (await this.bridge.exists(localPath(folder, FILES.manifestCopy))) await this.localCheck(true);
            else await this.startupUpdate();
            this.clearNoticeFrom('startup');
        } catch (e) {
            this.sayFailure(checkFailedNotice, e, 'startup');
        }
        this.changed();
    }

    private async readLocalManifest(): Promise<void> {
        const folder = await this.resourceFolder();
        try {
            const text = await this.bridge.readTextFile(localPath(folder, FILES.manifestCopy));
            this.state.localManifest = parseManifest(parseDocument(text));
        } catch {
            this.state.localManifest = null;
        }
    }

    // `fromStartup`: run by a start-up check, which does not repeat an update
    // that failed with the same settings earlier in the same start.
    // Resolves to the result of the update it ran, null when none ran.
    // Besides the version, the league of the stored archive is compared with
    // the settings: a switch that did not finish is finished here. An install
    // without a record (made by an earlier launcher) is fetched once for the
    // chosen league, when the release information is there to tell the
    // server is reachable.
    async localCheck(fromStartup = false): Promise<boolean | null> {
        await this.readLocalManifest();
        const installed = await this.readInstalled();
        const remote = this.state.remoteManifest;
        let updated: boolean | null = null;
        const versionDiffers = remote !== null && remote.version !== this.state.localManifest?.version;
        const unrecorded = installed === 'unrecorded' && remote !== null;
        if (versionDiffers || unrecorded || archiveDiffers(installed, this.state.settings)) {
            updated = await (fromStartup ? this.startupUpdate() : this.update(this.state.settings));
            await this.readLocalManifest();
        }
        return updated;
    }

    // Which league the stored archive is for, as far as this launcher knows.
    private async readInstalled(): Promise<InstalledArchive> {
        if (this.storedLeague !== null) return this.storedLeague;
        const path = localPath(await this.resourceFolder(), FILES.installedRecord);
        if (!(await this.bridge.exists(path))) return 'unrecorded';
        const text = await this.bridge.readTextFile(path).catch(() => null);
        return text === null ? 'unknown' : parseInstalledRecord(text);
    }

    private async startupUpdate(): Promise<boolean | null> {
        const settings = { ...this.state.settings };
        if (this.failedAtStartup && sameLauncherSettings(this.failedAtStartup, settings)) return null;
        const ok = await this.update(settings);
        if (!ok) this.failedAtStartup = settings;
        return ok;
    }

    // Downloads the archive, the plug-in and, last, the manifest. At most one
    // update runs. A request with the settings of the running update joins
    // it; one with other settings (Save with another league) runs after it,
    // so the files on disk always end up matching the latest settings.
    update(settings: LauncherSettings): Promise<boolean> {
        const wanted = { ...settings };
        if (!this.active) return this.begin(wanted);
        if (!this.queued && sameLauncherSettings(this.active.settings, wanted)) return this.active.result;
        if (!this.queued) {
            let settle!: (result: Promise<boolean>) => void;
            const result = new Promise<boolean>((resolve) => (settle = resolve));
            this.queued = { settings: wanted, result, settle };
        } else {
            this.queued.settings = wanted;
        }
        return this.queued.result;
    }

    private begin(settings: LauncherSettings): Promise<boolean> {
        const result = this.download(settings).then((ok) => {
            const next = this.queued;
            this.active = null;
            this.queued = null;
            if (next) next.settle(this.begin(next.settings));
            return ok;
        });
        this.active = { settings, result };
        return result;
    }

    private async download(settings: LauncherSettings): Promise<boolean> {
        this.state.updating = true;
        this.notices.delete('update');
        this.showNotice();
        this.changed();
        let failure = '';
        let reason = '';
        try {
            const folder = await this.resourceFolder();
            const archive = settings.craftingLeague ? FILES.leagueArchive : FILES.archive;
            const steps: [string, string, string][] = [
                [`${this.remotes.release}/${archive}`, archive, FILES.archive],
                [`${this.remotes.release}/${FILES.plugin}`, FILES.plugin, FILES.plugin],
                [this.remotes.manifest, FILES.manifestCopy, FILES.manifestCopy],
            ];
            // Every file arrives before any is stored, and the download stops
            // at the first failure.
            const bodies: StoredDownload[] = [];
            for (const [url, remoteName, name] of steps) {
                try {
                    bodies.push({ path: downloadPath(folder, name), body: await this.bridge.httpGet(url) });
                } catch (e) {
                    logFailure(this.bridge, e);
                    failure = downloadFailedNotice(remoteName, failureText(e));
                    reason = `${remoteName} could not be downloaded: ${failureText(e)}`;
                    return false;
                }
            }
            // Whether there were files to keep (one the shell will not look at counts).
            const had = await Promise.all(
                steps.map(([, , name]) => this.bridge.exists(localPath(folder, name)).catch(() => true)),
            );
            // The record of the stored league claims nothing while the store
            // runs: a launcher that dies in it leaves "unknown", and the next
            // start fetches the files again. Without a record (a first
            // install, or an earlier launcher's) there is nothing to withdraw.
            const record = localPath(folder, FILES.installedRecord);
            let recorded: string | null = null;
            if (await this.bridge.exists(record)) {
                recorded = await this.bridge.readTextFile(record).catch(() => UNKNOWN_INSTALL);
                try {
                    await this.bridge.writeTextFile(record, UNKNOWN_INSTALL);
                } catch (e) {
                    logFailure(this.bridge, e);
                    failure = storeFailedNotice(failureText(e));
                    reason = `the new files could not be saved: ${failureText(e)}`;
                    return false;
                }
            }
            try {
                // All or nothing: a file that cannot be what it replaces, or
                // cannot be stored, leaves every old file as it was and the
                // manifest copy naming the old release, so the next start
                // downloads again.
                await this.bridge.storeDownloads(bodies);
            } catch (e) {
                logFailure(this.bridge, e);
                // The old files are back, and so is what was said of them.
                if (recorded !== null) await this.bridge.writeTextFile(record, recorded).catch(() => undefined);
                const notIt = failureCode(e) === 'not-the-file';
                failure = notIt
                    ? notTheFileNotice(failureText(e), had.some(Boolean))
                    : storeFailedNotice(failureText(e));
                reason = notIt ? failureText(e) : `the new files could not be saved: ${failureText(e)}`;
                return false;
            }
            this.storedLeague = settings.craftingLeague;
            // A record that cannot be written stays "unknown" (or missing):
            // the next start downloads once more, nothing worse.
            await this.bridge
                .writeTextFile(record, installedRecordText(settings.craftingLeague))
                .catch((e: unknown) => logFailure(this.bridge, e));
            return true;
        } catch (e) {
            logFailure(this.bridge, e);
            failure = `Update failed: ${failureText(e)}`;
            reason = failureText(e);
            return false;
        } finally {
            this.lastUpdateFailure = reason;
            // A body whose store never happened is removed by the shell.
            await this.bridge.discardDownloads().catch(() => undefined);
            if (failure) this.notices.set('update', failure);
            this.showNotice();
            this.state.updating = false;
            this.changed();
        }
    }

    async play(): Promise<void> {
        if (this.playing || this.state.updating) return;
        this.playing = true;
        this.state.starting = true;
        // A new start: what an earlier one ended with no longer holds.
        this.notices.delete('link');
        this.notices.delete('play');
        this.showNotice();
        this.changed();
        let started = false;
        try {
            const folder = await this.resourceFolder();
            if (!(await this.bridge.exists(localPath(folder, FILES.starter)))) {
                // Nothing starts: Play does not say it does while the box is
                // open (it still takes no clicks until the box is closed).
                this.state.starting = false;
                this.changed();
                await this.bridge.messageBox('Error', missingStarterMessage(), 'error');
                return;
            }
            let checked: boolean | null = null;
            if (await this.bridge.exists(localPath(folder, FILES.manifestCopy))) checked = await this.localCheck();

            const present = await Promise.all(
                [FILES.plugin, FILES.archive, FILES.manifestCopy].map((n) => this.bridge.exists(localPath(folder, n))),
            );
            const remote = this.state.remoteManifest;
            const current = remote !== null && remote.version === this.state.localManifest?.version;
            const settings = { ...this.state.settings };
            const otherLeague = archiveDiffers(await this.readInstalled(), settings);
            // An update that just failed is not tried a second time for the same click.
            if ((!present.every(Boolean) || !current || otherLeague) && checked !== false) await this.update(settings);
            // Never the game on the other league's archive: that can damage
            // characters and stash.
            const installed = await this.readInstalled();
            if (archiveDiffers(installed, settings)) {
                this.say(archiveMissingNotice(settings, installed, this.lastUpdateFailure), 'play');
                return;
            }

            // The game runs on its own; the launcher does not wait for it.
            let watch: string | undefined;
            try {
                ({ watch } = await this.bridge.runCommand(STARTER_COMMAND, []));
            } catch (e) {
                this.sayFailure(startFailedNotice, e, 'play');
                return;
            }
            started = true;
            this.clearNoticeFrom('play');
            if (watch) void this.watchStarted(watch);
        } catch (e) {
            this.sayFailure(playFailedNotice, e, 'play');
        } finally {
            // After a start Play rests a moment: the game takes a while to show.
            const ready = () => {
                this.playing = false;
                this.state.starting = false;
                this.changed();
            };
            if (started && this.playPauseMs > 0) setTimeout(ready, this.playPauseMs);
            else ready();
        }
    }

    // The Settings dialog saved: its launcher settings take over, and the
    // files for them are fetched at once.
    async applySavedSettings(settings: LauncherSettings): Promise<boolean> {
        this.saves++;
        this.state.settings = { ...settings };
        this.changed();
        return this.update(this.state.settings);
    }

    // The shell watches a started game on for a while after Play is free
    // again; an end with an error within that time is said then.
    private async watchStarted(watch: string): Promise<void> {
        try {
            await this.bridge.watchCommand(watch);
        } catch (e) {
            this.sayFailure(gameStoppedNotice, e, 'play');
        }
    }

    // Resolves when the browser was asked, or the failure said.
    async openAddress(url: string): Promise<void> {
        if (!url) return;
        try {
            await this.bridge.openUrl(url);
            this.clearNoticeFrom('link');
        } catch (e) {
            this.sayFailure(linkFailedNotice, e, 'link');
        }
    }
}
