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
}

export const defaultLauncherSettings = (): LauncherSettings => ({ craftingLeague: false });

// Two settings ask for the same files when they choose the same league.
export const sameLauncherSettings = (a: LauncherSettings, b: LauncherSettings) => a.craftingLeague === b.craftingLeague;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

// "version" is compared for equality only, so it must be a text; the other
// fields are shown when present.
export function parseManifest(value: unknown): Manifest | null {
    if (!isObject(value) || typeof value.version !== 'string') return null;
    return {
        version: value.version,
        date: typeof value.date === 'string' ? value.date : '',
        latestPatchNotes: typeof value.latestPatchNotes === 'string' ? value.latestPatchNotes : '',
    };
}

export function parseLinks(value: unknown): LinkEntry[] | null {
    if (!isObject(value) || !Array.isArray(value.sublinks)) return null;
    return value.sublinks
        .filter(isObject)
        .filter((l) => typeof l.title === 'string' && typeof l.url === 'string')
        .map((l) => ({ title: l.title as string, url: l.url as string }));
}

// JSON as the files and servers give it: a leading UTF-8 byte-order mark is
// allowed (the game's own loader accepts it too).
export function parseJsonText(text: string): unknown {
    return JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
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

export function parseJsonObject(text: string): Record<string, unknown> | null {
    try {
        const value: unknown = parseJsonText(text);
        return isObject(value) ? value : null;
    } catch {
        return null;
    }
}

export { isObject };
