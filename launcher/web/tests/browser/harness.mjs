// Browser-test harness: builds the page, serves it and the remote files on
// 127.0.0.1, and opens it in Debian's Chromium with the in-memory bridge.
// The server sends no CORS headers, as most static hosts do not: like the
// shell, the bridge fetches remote files outside the page (here in Node).

import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { build as esbuild } from 'esbuild';
import { chromium } from 'playwright-core';
import { build as viteBuild } from 'vite';

const WEB = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const OUTPUT = join(WEB, 'test-output');

const TYPES = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.css': 'text/css',
    '.png': 'image/png',
    '.json': 'application/json',
};

export const manifest = (version) => ({
    version,
    date: '2026-12-01',
    latestPatchNotes: 'https://notes.test/' + version,
});
export const LINKS = {
    sublinks: [
        { title: 'Discord', url: 'https://chat.test/x' },
        { title: 'Wiki', url: 'https://wiki.test' },
    ],
};

export async function startHarness() {
    const dist = await mkdtemp(join(tmpdir(), 'mrvn-page-'));
    await viteBuild({ root: WEB, logLevel: 'warn', build: { outDir: dist, emptyOutDir: true } });
    const bundled = await esbuild({
        entryPoints: [join(WEB, 'src/bridge/testBridge.ts')],
        bundle: true,
        format: 'iife',
        globalName: 'MrvnTestBridge',
        // The script is evaluated strict, where a var stays local.
        footer: { js: 'globalThis.MrvnTestBridge = MrvnTestBridge;' },
        write: false,
    });
    const bridgeScript = bundled.outputFiles[0].text;

    // Remote files by path; a delay (ms) holds a response back, a `redirect`
    // (an address) sends the request elsewhere.
    const remote = new Map();
    const requests = [];
    const handle = async (req, res) => {
        const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        requests.push(path);
        if (path.startsWith('/remote/')) {
            const entry = remote.get(path.slice('/remote'.length));
            if (!entry) return res.writeHead(404).end('not found');
            if (entry.delay) await new Promise((r) => setTimeout(r, entry.delay));
            if (entry.redirect) return res.writeHead(302, { Location: entry.redirect }).end();
            return res.writeHead(entry.status ?? 200, { 'Content-Type': 'application/octet-stream' }).end(entry.body);
        }
        const file = normalize(join(dist, path === '/' ? 'index.html' : path));
        if (!file.startsWith(dist)) return res.writeHead(403).end();
        try {
            const body = await readFile(file);
            res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
        } catch {
            res.writeHead(404).end();
        }
    };
    // The page and the remote files come from two origins, as in the
    // launcher, where the page's origin is its own scheme.
    const server = createServer(handle);
    const remoteServer = createServer(handle);
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    await new Promise((r) => remoteServer.listen(0, '127.0.0.1', r));
    const base = `http://127.0.0.1:${server.address().port}`;
    const remoteBase = `http://127.0.0.1:${remoteServer.address().port}`;
    // The remote server under another host name, as a release host's storage.
    const otherHost = `http://localhost:${remoteServer.address().port}`;
    const remotes = {
        release: `${remoteBase}/remote/releases/latest`,
        manifest: `${remoteBase}/remote/mrvn-emberfall.json`,
        links: `${remoteBase}/remote/links.json`,
    };

    // launch() gives Chromium a fresh --user-data-dir of its own each time.
    const browser = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: [
            '--headless',
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
        ],
    });

    function serveRelease(version, overrides = {}) {
        remote.clear();
        remote.set('/releases/latest/mrvndata.mpq', { body: 'MPQ\x1Astandard archive' });
        remote.set('/releases/latest/crafting-league-mrvndata.mpq', { body: 'MPQ\x1Aleague archive' });
        remote.set('/releases/latest/BH.dll', { body: 'MZ plug-in' });
        remote.set('/mrvn-emberfall.json', { body: JSON.stringify(manifest(version)) });
        // The links list lives on another host behind a redirect.
        remote.set('/links.json', { redirect: `${otherHost}/remote/cdn/links.json` });
        remote.set('/cdn/links.json', { body: JSON.stringify(LINKS) });
        for (const [path, entry] of Object.entries(overrides)) {
            if (entry === null) remote.delete(path);
            else remote.set(path, entry);
        }
    }

    // Opens the page with a bridge over `files` (by name in the program folder).
    async function openPage({ files, folderChoice = null, readOnly = false }) {
        const context = await browser.newContext({ viewport: { width: 820, height: 540 } });
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(e));
        // Fetched in Node, following redirects, as the shell fetches natively.
        await page.exposeFunction('__mrvnFetchOutside', async (url) => {
            const r = await fetch(url, { redirect: 'follow' });
            return { status: r.status, body: [...new Uint8Array(await r.arrayBuffer())] };
        });
        await page.addInitScript(
            ({ script, remotes, files, folderChoice, readOnly }) => {
                // eslint-disable-next-line no-eval
                (0, eval)(script);
                window.__MRVN_CONFIG__ = remotes;
                window.__mrvnTestBridge = globalThis.MrvnTestBridge.createTestBridge({
                    files,
                    folderChoice,
                    readOnly,
                    documents: [remotes.manifest, remotes.links],
                    fetchRemote: async (url) => {
                        const r = await window.__mrvnFetchOutside(url);
                        return { status: r.status, body: new Uint8Array(r.body) };
                    },
                });
            },
            { script: bridgeScript, remotes, files, folderChoice, readOnly },
        );
        await page.goto(`${base}/index.html`);
        const bridge = {
            files: () =>
                page.evaluate(() =>
                    Object.fromEntries(
                        [...window.__mrvnTestBridge.files.keys()].map((k) => [k, window.__mrvnTestBridge.text(k)]),
                    ),
                ),
            get: (field) => page.evaluate((f) => JSON.parse(JSON.stringify(window.__mrvnTestBridge[f])), field),
        };
        return { page, context, bridge, errors };
    }

    async function stop() {
        await browser.close();
        await new Promise((r) => server.close(r));
        await new Promise((r) => remoteServer.close(r));
        await rm(dist, { recursive: true, force: true });
    }

    return { openPage, serveRelease, requests, remotes, stop };
}
