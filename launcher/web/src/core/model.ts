// The remote and local documents the launcher reads.

export interface Manifest {
    version: string;
    date: string;
    latestPatchNotes: string;
}

export interface LinkEntry {
    title: string;
    url: string;
}

export interface LauncherSettings {
    craftingLeague: boolean;
}

export interface RemoteLocations {
    release: string;
    manifest: string;
    links: string;
    // A line from the shell about its remote configuration, when it could not
    // use it.
    notice?: string;
}

// The manifest and the links list are a few hundred bytes each; anything far
// larger is not one of them and is not parsed (the shell caps them too).
export const MAX_DOCUMENT = 64 * 1024;
// What the screen has room for.
export const MAX_LINKS = 8;
export const MAX_LINK_TITLE = 32;
export const MAX_VERSION = 24;
export const MAX_DATE = 32;

// A text cut to `max` characters for the screen, marked when it was cut.
export function shorten(text: string, max: number): string {
    const chars = Array.from(text);
    return chars.length <= max ? text : chars.slice(0, max - 1).join('') + '\u2026';
}

export const defaultLauncherSettings = (): LauncherSettings => ({ craftingLeague: false });

// Two settings ask for the same files when they choose the same league.
export const sameLauncherSettings = (a: LauncherSettings, b: LauncherSettings) => a.craftingLeague === b.craftingLeague;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

// Why a manifest cannot be used, or null when it can.
export function manifestProblem(value: unknown): string | null {
    if (!isObject(value)) return 'it is not a JSON object';
    if (!('version' in value)) return 'it has no "version"';
    if (typeof value.version !== 'string') return `its "version" is a ${describe(value.version)}, not a text`;
    return null;
}

const describe = (v: unknown) => (v === null ? 'null' : Array.isArray(v) ? 'list' : typeof v);

// Why a links list cannot be used, or null when it can (entries that are not
// a title and an address are left out silently).
export function linksProblem(value: unknown): string | null {
    if (!isObject(value)) return 'it is not a JSON object';
    if (!Array.isArray(value.sublinks)) return 'its "sublinks" is not a list';
    return null;
}

// "version" is compared for equality only, so it must be a text; the other
// fields are shown when present.
export function parseManifest(value: unknown): Manifest | null {
    if (manifestProblem(value) !== null || !isObject(value) || typeof value.version !== 'string') return null;
    return {
        version: value.version,
        date: typeof value.date === 'string' ? value.date : '',
        latestPatchNotes: typeof value.latestPatchNotes === 'string' ? value.latestPatchNotes : '',
    };
}

export function parseLinks(value: unknown): LinkEntry[] | null {
    if (linksProblem(value) !== null || !isObject(value) || !Array.isArray(value.sublinks)) return null;
    const links: LinkEntry[] = [];
    for (const l of value.sublinks) {
        if (links.length === MAX_LINKS) break;
        if (isObject(l) && typeof l.title === 'string' && typeof l.url === 'string')
            links.push({ title: l.title, url: l.url });
    }
    return links;
}

// JSON as the files and servers give it: a leading UTF-8 byte-order mark is
// allowed (the game's own loader accepts it too).
export function parseJsonText(text: string): unknown {
    return JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
}

// Whether a text the server sent in place of a file is a web page, as a
// Wi-Fi login page is (an error document in XML or JSON is not).
export function looksLikeWebPage(text: string): boolean {
    const head = text
        .slice(0, 2048)
        .replace(/^\uFEFF/, '')
        .trimStart();
    return head.startsWith('<') && /<(!doctype\s+html|html|head|body|title|meta|form|script)\b/i.test(head);
}

export class DocumentTooLarge extends Error {
    constructor() {
        super('it is too large');
    }
}

// A remote document or its local copy: refused unparsed when oversized.
export function parseDocument(text: string): unknown {
    if (text.length > MAX_DOCUMENT) throw new DocumentTooLarge();
    return parseJsonText(text);
}

export function parseLauncherSettings(text: string): LauncherSettings | null {
    try {
        const value: unknown = parseJsonText(text);
        if (!isObject(value)) return null;
        return { ...value, craftingLeague: value.craftingLeague === true } as LauncherSettings;
    } catch {
        return null;
    }
}

// Which league the stored archive is for: true for the crafting league,
// false for the standard one, 'unknown' while a store is under way (or was
// cut off), 'unrecorded' when no record exists (a first install, or one made
// by an earlier launcher).
export type InstalledArchive = boolean | 'unknown' | 'unrecorded';

export const installedRecordText = (craftingLeague: boolean | null) => JSON.stringify({ craftingLeague });
export const UNKNOWN_INSTALL = installedRecordText(null);

export function parseInstalledRecord(text: string): InstalledArchive {
    const value = parseJsonObject(text);
    return value && typeof value.craftingLeague === 'boolean' ? value.craftingLeague : 'unknown';
}

// Whether the stored archive may be for another league than `settings` ask
// for. An unrecorded install is not: it is what an earlier launcher stored.
export const archiveDiffers = (installed: InstalledArchive, settings: LauncherSettings) =>
    installed === 'unknown' || (typeof installed === 'boolean' && installed !== settings.craftingLeague);

export function parseJsonObject(text: string): Record<string, unknown> | null {
    try {
        const value: unknown = parseJsonText(text);
        return isObject(value) ? value : null;
    } catch {
        return null;
    }
}

export { isObject };
