// The launcher's flows: start-up, local check, update and Play. The view
// only reads `state` and calls these.

import { failureText, type Bridge } from '../bridge/Bridge';
import { FILES, STARTER_COMMAND, downloadPath, folderFrom, localPath } from './files';
import {
    defaultLauncherSettings,
    parseLauncherSettings,
    parseLinks,
    parseJsonText,
    parseManifest,
    sameLauncherSettings,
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
    // One short line for the user, e.g. after a failed update.
    notice: string;
}

export const UPDATE_FAILED_NOTICE = 'Update failed: the server could not be reached or sent an error.';
export const startFailedNotice = (reason: string) => `The game could not be started: ${reason}`;
export const playFailedNotice = (reason: string) => `Play failed: ${reason}`;
export const checkFailedNotice = (reason: string) => `The launcher could not check its files: ${reason}`;

type NoticeSource = 'update' | 'play' | 'startup';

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
    private noticeSource: NoticeSource | null = null;
    private readonly listeners = new Set<() => void>();

    constructor(
        private readonly bridge: Bridge,
        private readonly remotes: RemoteLocations,
    ) {}

    onChange(listener: () => void): () => void {
        this.listeners.add(listener);
        return () => this.listeners.delete(listener);
    }

    private changed(): void {
        for (const l of this.listeners) l();
    }

    private say(text: string, source: NoticeSource): void {
        this.state.notice = text;
        this.noticeSource = text ? source : null;
        this.changed();
    }

    private clearNoticeFrom(source: NoticeSource): void {
        if (this.noticeSource === source) this.say('', source);
    }

    private resourceFolder(): Promise<string> {
        this.folder ??= this.bridge.resourceDir().then(folderFrom);
        return this.folder;
    }

    // Runs start-up now, and again when the manifest and when the links list
    // arrive (each fetched once). Resolves when all of that is done.
    start(): Promise<void> {
        const first = this.startup();
        const manifest = this.fetchOnce(this.remotes.manifest, (value) => {
            this.state.remoteManifest = parseManifest(value);
        });
        const links = this.fetchOnce(this.remotes.links, (value) => {
            this.state.links = parseLinks(value);
        });
        return Promise.all([first, manifest, links]).then(() => undefined);
    }

    // The shell fetches the two documents: the page's own fetch would need
    // CORS headers from the server and could not follow a redirect elsewhere.
    private async fetchOnce(url: string, store: (value: unknown) => void): Promise<void> {
        if (!url) return;
        let value: unknown;
        try {
            value = parseJsonText(await this.bridge.fetchDocument(url));
        } catch {
            return; // no data: no patch notes, no links, no version comparison
        }
        store(value);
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

            if (await this.bridge.exists(localPath(folder, FILES.manifestCopy))) await this.localCheck();
            else await this.update(this.state.settings);
            this.clearNoticeFrom('startup');
        } catch (e) {
            this.say(checkFailedNotice(failureText(e)), 'startup');
        }
        this.changed();
    }

    private async readLocalManifest(): Promise<void> {
        const folder = await this.resourceFolder();
        try {
            const text = await this.bridge.readTextFile(localPath(folder, FILES.manifestCopy));
            this.state.localManifest = parseManifest(parseJsonText(text));
        } catch {
            this.state.localManifest = null;
        }
    }

    async localCheck(): Promise<void> {
        await this.readLocalManifest();
        const remote = this.state.remoteManifest;
        if (remote && remote.version !== this.state.localManifest?.version) {
            await this.update(this.state.settings);
            await this.readLocalManifest();
        }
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
        this.state.notice = '';
        this.noticeSource = null;
        this.changed();
        try {
            const folder = await this.resourceFolder();
            const archive = settings.craftingLeague ? FILES.leagueArchive : FILES.archive;
            const steps: [string, string][] = [
                [`${this.remotes.release}/${archive}`, FILES.archive],
                [`${this.remotes.release}/${FILES.plugin}`, FILES.plugin],
                [this.remotes.manifest, FILES.manifestCopy],
            ];
            // Stop at the first failure: the manifest copy must not claim a
            // version whose files did not arrive.
            for (const [url, name] of steps) {
                const body = await this.bridge.httpGet(url);
                await this.bridge.writeBinaryFile(downloadPath(folder, name), body);
            }
            return true;
        } catch {
            this.state.notice = UPDATE_FAILED_NOTICE;
            this.noticeSource = 'update';
            return false;
        } finally {
            this.state.updating = false;
            this.changed();
        }
    }

    async play(): Promise<void> {
        if (this.playing || this.state.updating) return;
        this.playing = true;
        try {
            const folder = await this.resourceFolder();
            if (!(await this.bridge.exists(localPath(folder, FILES.starter)))) {
                await this.bridge.messageBox('Error', missingStarterMessage(), 'error');
                return;
            }
            if (await this.bridge.exists(localPath(folder, FILES.manifestCopy))) await this.localCheck();

            const present = await Promise.all(
                [FILES.plugin, FILES.archive, FILES.manifestCopy].map((n) => this.bridge.exists(localPath(folder, n))),
            );
            const remote = this.state.remoteManifest;
            const current = remote !== null && remote.version === this.state.localManifest?.version;
            if (!present.every(Boolean) || !current) await this.update(this.state.settings);

            // The game runs on its own; the launcher does not wait for it.
            try {
                await this.bridge.runCommand(STARTER_COMMAND, []);
            } catch (e) {
                this.say(startFailedNotice(failureText(e)), 'play');
                return;
            }
            this.clearNoticeFrom('play');
        } catch (e) {
            this.say(playFailedNotice(failureText(e)), 'play');
        } finally {
            this.playing = false;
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

    openAddress(url: string): void {
        if (url) this.bridge.openUrl(url).catch(() => undefined);
    }
}
