// The launcher's flows: start-up, local check, update and Play. The view
// only reads `state` and calls these.

import type { Bridge } from '../bridge/Bridge';
import { FILES, STARTER_COMMAND, downloadPath, folderFrom, localPath } from './files';
import {
  defaultLauncherSettings,
  parseLauncherSettings,
  parseLinks,
  parseManifest,
  type LauncherSettings,
  type LinkEntry,
  type Manifest,
  type RemoteLocations,
} from './model';

export type FetchJson = (url: string) => Promise<unknown>;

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

export const missingStarterMessage = () =>
  `${FILES.starter} not found. \n\nMake sure this launcher is installed in the same folder as ${FILES.starter}.`;

export async function fetchJson(url: string): Promise<unknown> {
  const response = await fetch(url, { cache: 'no-store' });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.json();
}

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
  private running: Promise<boolean> | null = null;
  private playing = false;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly bridge: Bridge,
    private readonly remotes: RemoteLocations,
    private readonly fetchRemote: FetchJson = fetchJson,
  ) {}

  onChange(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const l of this.listeners) l();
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

  private async fetchOnce(url: string, store: (value: unknown) => void): Promise<void> {
    if (!url) return;
    let value: unknown;
    try {
      value = await this.fetchRemote(url);
    } catch {
      return; // no data: no patch notes, no links, no version comparison
    }
    store(value);
    this.changed();
    await this.startup();
  }

  async startup(): Promise<void> {
    this.state.version = await this.bridge.version();
    this.changed();
    const folder = await this.resourceFolder();

    const settingsPath = localPath(folder, FILES.launcherSettings);
    let settings: LauncherSettings | null = null;
    if (await this.bridge.exists(settingsPath)) {
      settings = await this.bridge.readTextFile(settingsPath).then(parseLauncherSettings, () => null);
    }
    if (!settings) {
      settings = defaultLauncherSettings();
      await this.bridge.writeTextFile(settingsPath, JSON.stringify(settings)).catch(() => undefined);
    }
    this.state.settings = settings;

    if (await this.bridge.exists(localPath(folder, FILES.manifestCopy))) await this.localCheck();
    else await this.update(this.state.settings);
    this.changed();
  }

  private async readLocalManifest(): Promise<void> {
    const folder = await this.resourceFolder();
    try {
      const text = await this.bridge.readTextFile(localPath(folder, FILES.manifestCopy));
      this.state.localManifest = parseManifest(JSON.parse(text));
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
  // update runs; a second request joins the running one.
  update(settings: LauncherSettings): Promise<boolean> {
    this.running ??= this.download(settings).finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async download(settings: LauncherSettings): Promise<boolean> {
    this.state.updating = true;
    this.state.notice = '';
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
        this.state.notice = `The game could not be started: ${e instanceof Error ? e.message : String(e)}`;
        this.changed();
      }
    } finally {
      this.playing = false;
    }
  }

  // The Settings dialog saved: its launcher settings take over, and the
  // files for them are fetched at once.
  async applySavedSettings(settings: LauncherSettings): Promise<boolean> {
    this.state.settings = { ...settings };
    this.changed();
    return this.update(this.state.settings);
  }

  openAddress(url: string): void {
    if (url) this.bridge.openUrl(url).catch(() => undefined);
  }
}
