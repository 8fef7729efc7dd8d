// The real launcher under Xvfb: its window, its page, the downloads into its
// folder through the bridge, and Play starting a stand-in PlugY.exe.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { chmod, copyFile, mkdir, mkdtemp, readdir, readFile, rename, rm, stat, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const WEB = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const OUTPUT = join(WEB, 'test-output');
const BINARY = process.env.MRVN_LAUNCHER_BIN ?? resolve(WEB, '../../build/launcher/launcher/mrvn-emberfall-launcher');
const TITLE = 'MRVN Emberfall Launcher';
const MANIFEST = { version: '7.1', date: '2026-12-01', latestPatchNotes: 'https://notes.test/7.1' };
const PORTAL = '<html><body>Log in to Hotel Wi-Fi to continue.</body></html>';

const exists = (file) =>
    readFile(file).then(
        () => true,
        () => false,
    );
const until = async (check, what, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await new Promise((r) => setTimeout(r, 100));
    }
};

// The Play card as the window shows it now, cut out of a picture of the
// window; what the mouse hovers is part of it.
async function playCard(env, id, name) {
    const shot = join(OUTPUT, `e2e-play-${name}.png`);
    await run('import', ['-window', id, shot], { env });
    const card = join(OUTPUT, `e2e-play-${name}-card.png`);
    await run('convert', [shot, '-crop', '220x70+460+387', '+repage', card]);
    return card;
}

// How many pixels of two pictures differ noticeably.
async function differingPixels(a, b) {
    const { stderr } = await run('compare', ['-metric', 'AE', '-fuzz', '8%', a, b, 'null:']).catch((e) => e);
    return Number(String(stderr).trim().split(' ')[0]);
}

// Waits until the window shows the page and holds still: a loaded machine
// draws late, and a click must land on what the page shows.
async function drawn(env, id, name) {
    let shots = 0;
    let last = await playCard(env, id, `${name}-drawn-${shots++ % 2}`);
    await until(async () => {
        await new Promise((r) => setTimeout(r, 700));
        const now = await playCard(env, id, `${name}-drawn-${shots++ % 2}`);
        const { stdout: spread } = await run('convert', [now, '-format', '%[fx:standard_deviation]', 'info:']);
        const still = Number(spread) > 0.02 && (await differingPixels(last, now)) < 50;
        last = now;
        return still;
    }, 'the drawn window');
}

// The first window titled as the launcher that process `pid` shows.
async function windowOf(env, pid, what) {
    const { stdout } = await until(
        () =>
            run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', `^${TITLE}$`], {
                env,
            }).catch(() => null),
        what,
    );
    return stdout.trim().split('\n')[0];
}

async function startXvfb() {
    const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
        stdio: ['ignore', 'pipe', 'ignore'],
    });
    const display = await new Promise((res, rej) => {
        xvfb.stdout.once('data', (d) => res(':' + String(d).trim()));
        xvfb.once('exit', () => rej(new Error('Xvfb did not start')));
    });
    return { xvfb, display };
}

// A loaded machine (eight busy processes and more) takes three times as long.
describe('launcher window under Xvfb', { timeout: 600000 }, () => {
    let folder, server, base, x, launcher, log;
    let halfMended = false;
    const requests = [];
    const slowClosed = [];
    const startLauncher = (env) =>
        spawn(join(folder, 'mrvn-emberfall-launcher'), [], { cwd: tmpdir(), env, stdio: ['ignore', 'pipe', 'pipe'] });

    before(async () => {
        await mkdir(OUTPUT, { recursive: true });
        folder = await mkdtemp(join(tmpdir(), 'mrvn-e2e-'));
        await copyFile(BINARY, join(folder, 'mrvn-emberfall-launcher'));
        await chmod(join(folder, 'mrvn-emberfall-launcher'), 0o755);
        // One line per start, with the number of its arguments; it runs on
        // past the first watch of its start, as a game does.
        await writeFile(
            join(folder, 'PlugY.exe'),
            '#!/bin/sh\nexec >/dev/null 2>&1\necho "$#" >> plugy-started\nexec sleep 9\n',
        );
        await chmod(join(folder, 'PlugY.exe'), 0o755);

        const files = {
            '/releases/latest/mrvndata.mpq': 'MPQ\x1Aarchive bytes',
            '/releases/latest/BH.dll': 'MZ plug-in bytes',
            '/releases/latest/crafting-league-mrvndata.mpq': 'MPQ\x1Aleague archive bytes',
            '/mrvn-emberfall.json': JSON.stringify(MANIFEST),
            '/links.json': JSON.stringify({ sublinks: [{ title: 'Wiki', url: 'https://wiki.test' }] }),
            '/links-elsewhere.json': JSON.stringify({ sublinks: [{ title: 'Forum', url: 'https://forum.test' }] }),
        };
        // Like most static hosts, the server sends no CORS headers.
        server = createServer((req, res) => {
            requests.push({ path: req.url, agent: req.headers['user-agent'] ?? '' });
            if (req.url.startsWith('/half/')) {
                // A release whose plug-in comes as a login page, until mended.
                const half = {
                    '/half/releases/latest/mrvndata.mpq': 'MPQ\x1A7.2 archive',
                    '/half/releases/latest/BH.dll': halfMended ? 'MZ 7.2 plug-in' : PORTAL,
                    '/half/mrvn-emberfall.json': JSON.stringify({ ...MANIFEST, version: '7.2' }),
                    '/half/links.json': files['/links.json'],
                }[req.url];
                if (half === undefined) return res.writeHead(404).end();
                return res.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(half);
            }
            if (req.url.startsWith('/portal/')) {
                // A hotel's Wi-Fi login: every address answers with its page.
                return res.writeHead(200, { 'Content-Type': 'text/html' }).end(PORTAL);
            }
            if (req.url.startsWith('/slow/')) {
                // A byte every quarter second, of an announced 100,000.
                res.writeHead(200, { 'Content-Length': '100000' });
                const timer = setInterval(() => res.write('x'), 250);
                const opened = Date.now();
                res.on('close', () => {
                    clearInterval(timer);
                    slowClosed.push({ path: req.url, ms: Date.now() - opened });
                });
                return;
            }
            if (req.url === '/links-moved.json') {
                // Another host by name, as release storage usually is.
                return res
                    .writeHead(302, { Location: `http://localhost:${server.address().port}/links-elsewhere.json` })
                    .end();
            }
            const body = files[req.url];
            if (body === undefined) return res.writeHead(404).end();
            res.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(body);
        });
        await new Promise((r) => server.listen(0, '127.0.0.1', r));
        base = `http://127.0.0.1:${server.address().port}`;
        x = await startXvfb();
    });

    after(async () => {
        launcher?.kill('SIGTERM');
        x?.xvfb.kill('SIGTERM');
        await new Promise((r) => server.close(r));
        if (log) await writeFile(join(OUTPUT, 'e2e-launcher.log'), log);
        await rm(folder, { recursive: true, force: true });
    });

    it('opens its window, updates its folder and starts PlugY on Play', async () => {
        log = '';
        launcher = startLauncher({
            ...process.env,
            DISPLAY: x.display,
            MRVN_LAUNCHER_RELEASE_URL: `${base}/releases/latest`,
            MRVN_LAUNCHER_MANIFEST_URL: `${base}/mrvn-emberfall.json`,
            MRVN_LAUNCHER_LINKS_URL: `${base}/links.json`,
        });
        launcher.stdout.on('data', (d) => (log += d));
        launcher.stderr.on('data', (d) => (log += d));
        const exited = new Promise((r) => launcher.once('exit', (code, signal) => r({ code, signal })));

        // The page's requests reach the shell and its replies come back: each
        // file is asked for only after the previous one was stored.
        await until(() => exists(join(folder, 'mrvn-emberfall.json')), 'the update');
        assert.equal(await readFile(join(folder, 'mrvndata.mpq'), 'utf8'), 'MPQ\x1Aarchive bytes');
        assert.equal(await readFile(join(folder, 'BH.dll'), 'utf8'), 'MZ plug-in bytes');
        assert.deepEqual(JSON.parse(await readFile(join(folder, 'mrvn-emberfall.json'), 'utf8')), MANIFEST);
        assert.equal(await readFile(join(folder, 'mrvn-emberfall-launcher.json'), 'utf8'), '{"craftingLeague":false}');

        // One window with the title, 820 x 540, not resizable.
        const env = { ...process.env, DISPLAY: x.display };
        const { stdout: ids } = await until(
            () => run('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { env }).catch(() => null),
            'the window',
        );
        const windows = ids.trim().split('\n');
        assert.equal(windows.length, 1);
        const id = windows[0];
        const { stdout: info } = await run('xwininfo', ['-id', id], { env });
        assert.match(info, /Width: 820\n/);
        assert.match(info, /Height: 540\n/);
        assert.ok(info.includes(`"${TITLE}"`));
        const { stdout: hints } = await run('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { env });
        assert.match(hints, /minimum size: 820 by 540/);
        assert.match(hints, /maximum size: 820 by 540/);

        // The shell fetched the manifest and the links for the page.
        const byShell = (path) =>
            requests.some((r) => r.path === path && r.agent.startsWith('mrvn-emberfall-launcher'));
        await until(() => byShell('/links.json') && byShell('/mrvn-emberfall.json'), 'the documents');
        await drawn(env, id, 'first');
        const shot = join(OUTPUT, 'e2e-window.png');
        await run('import', ['-window', id, shot], { env });
        const { stdout: spread } = await run('convert', [shot, '-format', '%[fx:standard_deviation]', 'info:']);
        assert.ok(Number(spread) > 0.02, `the window looks blank (deviation ${spread})`);

        // Play: the manifest arrived, the files are current, so the stand-in
        // starts at once. While Play takes no clicks it looks it (starting),
        // then it looks as before.
        await run('xdotool', ['mousemove', '--window', id, '570', '422'], { env });
        await new Promise((r) => setTimeout(r, 500));
        const idle = await playCard(env, id, 'idle');
        const clicked = Date.now();
        await run('xdotool', ['click', '1'], { env });
        // Clicks soon after a start start nothing more; a later one does. The
        // start begins after the click, and Play takes no clicks for its first
        // watch (5 s, the stand-in runs on) and the pause after it (3 s): so
        // a click done within 8 s of the first is inside, however slowly the
        // machine runs. Each is timed from the first click alone.
        const HELD_MS = 8000;
        for (const at of [1500, 3000]) {
            await new Promise((r) => setTimeout(r, Math.max(0, clicked + at - Date.now())));
            await run('xdotool', ['mousemove', '--window', id, '570', '422', 'click', '1'], { env });
            const done = Date.now() - clicked;
            assert.ok(done < HELD_MS - 500, `a click was done ${done} ms after the first: too late to count as inside`);
        }
        await until(() => exists(join(folder, 'plugy-started')), 'PlugY to start');
        // It looks it while it takes no clicks (a loaded machine may draw it
        // late, never not at all).
        await until(
            async () => (await differingPixels(idle, await playCard(env, id, 'starting'))) > 2000,
            'Play to look starting',
            15000,
        );
        const starts = async () => (await readFile(join(folder, 'plugy-started'), 'utf8')).split('\n').filter(Boolean);
        // Play looks as before once it takes clicks again, and the clicks
        // inside started nothing, then or later.
        await until(
            async () => (await differingPixels(idle, await playCard(env, id, 'idle-again'))) < 50,
            'Play to look idle again',
        );
        assert.ok(Date.now() - clicked >= HELD_MS, 'Play took clicks again before its start was over');
        assert.deepEqual(await starts(), ['0']);
        await run('xdotool', ['mousemove', '--window', id, '570', '422', 'click', '1'], { env });
        await until(async () => (await starts()).length === 2, 'the second start');
        const downloads = requests.filter((r) => r.path.startsWith('/releases/'));
        assert.equal(downloads.length, 2, 'Play with current files downloads nothing');

        // The launcher stays open after starting the game.
        assert.equal(launcher.exitCode, null);
        launcher.kill('SIGTERM');
        await exited;
    });

    it('the documents arrive through the shell, past a redirect to another host; the page connects nowhere itself', async () => {
        const before = requests.length;
        const child = startLauncher({
            ...process.env,
            DISPLAY: x.display,
            MRVN_LAUNCHER_RELEASE_URL: `${base}/releases/latest`,
            MRVN_LAUNCHER_MANIFEST_URL: `${base}/mrvn-emberfall.json`,
            MRVN_LAUNCHER_LINKS_URL: `${base}/links-moved.json`,
        });
        const exited = new Promise((r) => child.once('exit', r));
        try {
            const since = () => requests.slice(before);
            const byShell = (path) =>
                since().some((r) => r.path === path && r.agent.startsWith('mrvn-emberfall-launcher'));
            await until(
                () => byShell('/mrvn-emberfall.json') && byShell('/links-elsewhere.json'),
                "the shell's fetches",
            );
            await new Promise((r) => setTimeout(r, 2000));
            assert.deepEqual(
                since().filter((r) => !r.agent.startsWith('mrvn-emberfall-launcher')),
                [],
                'the page made a connection of its own',
            );
        } finally {
            child.kill('SIGTERM');
            await exited;
        }
    });

    it('Play without PlugY.exe opens an error box over the window', async () => {
        await rename(join(folder, 'PlugY.exe'), join(folder, 'PlugY.away'));
        const env = { ...process.env, DISPLAY: x.display };
        const before = requests.length;
        const child = startLauncher({
            ...env,
            MRVN_LAUNCHER_RELEASE_URL: `${base}/releases/latest`,
            MRVN_LAUNCHER_MANIFEST_URL: `${base}/mrvn-emberfall.json`,
            MRVN_LAUNCHER_LINKS_URL: `${base}/links.json`,
        });
        const exited = new Promise((r) => child.once('exit', r));
        try {
            // Once both remote files arrived the start-up checks are done.
            await until(
                () => requests.slice(before).filter((r) => !r.path.startsWith('/releases/')).length >= 2,
                'the documents',
            );
            const { stdout: ids } = await until(
                () => run('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { env }).catch(() => null),
                'the window',
            );
            const id = ids.trim().split('\n')[0];
            await drawn(env, id, 'missing-plugy');
            await run('xdotool', ['mousemove', '--window', id, '570', '422', 'click', '1'], { env });
            const { stdout: box } = await until(
                () => run('xdotool', ['search', '--onlyvisible', '--name', '^Error$'], { env }).catch(() => null),
                'the error box',
            );
            assert.equal(box.trim().split('\n').length, 1);
            await run('import', ['-window', 'root', join(OUTPUT, 'e2e-missing-plugy.png')], { env });
            assert.equal(await exists(join(folder, 'plugy-started')), true); // only the earlier start
        } finally {
            child.kill('SIGTERM');
            await exited;
            await rename(join(folder, 'PlugY.away'), join(folder, 'PlugY.exe'));
        }
    });

    it("a server that trickles ends the update within the floor's window, and Play is then available", async () => {
        const slowFolder = await mkdtemp(join(tmpdir(), 'mrvn-e2e-slow-'));
        await copyFile(BINARY, join(slowFolder, 'mrvn-emberfall-launcher'));
        await chmod(join(slowFolder, 'mrvn-emberfall-launcher'), 0o755);
        await copyFile(join(folder, 'PlugY.exe'), join(slowFolder, 'PlugY.exe'));
        await chmod(join(slowFolder, 'PlugY.exe'), 0o755);
        const env = { ...process.env, DISPLAY: x.display };
        const child = spawn(join(slowFolder, 'mrvn-emberfall-launcher'), [], {
            cwd: tmpdir(),
            env: {
                ...env,
                MRVN_LAUNCHER_SLOW_DOWNLOAD_SECONDS: '2',
                MRVN_LAUNCHER_RELEASE_URL: `${base}/slow/releases/latest`,
                MRVN_LAUNCHER_MANIFEST_URL: `${base}/mrvn-emberfall.json`,
                MRVN_LAUNCHER_LINKS_URL: `${base}/links.json`,
            },
            stdio: ['ignore', 'ignore', 'pipe'],
        });
        let output = '';
        child.stderr.on('data', (d) => (output += d));
        const exited = new Promise((r) => child.once('exit', r));
        try {
            // No manifest copy: the update starts at once and gives up on the
            // trickle after the window.
            // Timed from the request, not from the launcher's start, which a
            // loaded machine may make slow.
            await until(() => slowClosed.length === 1, 'the slow download to be given up', 60000);
            assert.equal(slowClosed[0].path, '/slow/releases/latest/mrvndata.mpq');
            assert.ok(slowClosed[0].ms < 10000, `the download was given up after ${slowClosed[0].ms} ms`);
            // The page has ended its update when it says so.
            await until(() => output.includes('could not be downloaded: the download was too slow'), 'the line');
            await new Promise((r) => setTimeout(r, 500));
            const { stdout: ids } = await until(
                () => run('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { env }).catch(() => null),
                'the window',
            );
            const id = ids.trim().split('\n')[0];
            await run('import', ['-window', id, join(OUTPUT, 'e2e-slow-server.png')], { env });
            // Play tries once more, fails the same way, and starts the game.
            await run('xdotool', ['mousemove', '--window', id, '570', '422', 'click', '1'], { env });
            await until(() => exists(join(slowFolder, 'plugy-started')), 'PlugY to start', 60000);
            assert.equal(slowClosed.length, 2);
            assert.equal(await exists(join(slowFolder, 'mrvndata.mpq')), false);
            const left = (await readdir(slowFolder)).filter((n) => n.endsWith('.part'));
            assert.deepEqual(left, [], 'a partial download was left behind');
        } finally {
            child.kill('SIGTERM');
            await exited;
            await rm(slowFolder, { recursive: true, force: true });
        }
    });

    // A folder of its own with the launcher, the given starter and the pack
    // files of the first test (current), started against `remotes`.
    async function launcherIn(name, starter, remotes, extraEnv = {}) {
        const own = await mkdtemp(join(tmpdir(), `mrvn-e2e-${name}-`));
        for (const file of [
            'mrvn-emberfall-launcher',
            'mrvndata.mpq',
            'BH.dll',
            'mrvn-emberfall.json',
            'mrvn-emberfall-installed.json',
        ])
            await copyFile(join(folder, file), join(own, file));
        await chmod(join(own, 'mrvn-emberfall-launcher'), 0o755);
        await writeFile(join(own, 'PlugY.exe'), starter);
        await chmod(join(own, 'PlugY.exe'), 0o755);
        let output = '';
        const requestsBefore = requests.length;
        const child = spawn(join(own, 'mrvn-emberfall-launcher'), [], {
            cwd: tmpdir(),
            env: {
                ...process.env,
                DISPLAY: x.display,
                MRVN_LAUNCHER_RELEASE_URL: `${base}${remotes}/releases/latest`,
                MRVN_LAUNCHER_MANIFEST_URL: `${base}${remotes}/mrvn-emberfall.json`,
                MRVN_LAUNCHER_LINKS_URL: `${base}${remotes}/links.json`,
                ...extraEnv,
            },
            stdio: ['ignore', 'pipe', 'pipe'],
        });
        child.stdout.on('data', (d) => (output += d));
        child.stderr.on('data', (d) => (output += d));
        const exited = new Promise((r) => child.once('exit', r));
        const env = { ...process.env, DISPLAY: x.display };
        // The window once the page's start-up checks are done (both documents
        // asked for by this launcher) and it has drawn them and stays still.
        const window = async () => {
            const id = await windowOf(env, child.pid, 'the window');
            await until(
                () => requests.slice(requestsBefore).filter((r) => !r.path.includes('/releases/')).length >= 2,
                'the documents',
            );
            await drawn(env, id, name);
            return id;
        };
        const stop = async ({ keep = false } = {}) => {
            child.kill('SIGTERM');
            await exited;
            await writeFile(join(OUTPUT, `e2e-${name}.log`), output);
            if (!keep) await rm(own, { recursive: true, force: true });
        };
        return { own, env, pid: child.pid, window, output: () => output, stop };
    }

    it('a game that fails 20 s after its start is reported on the notice line; Play is free again before', async () => {
        const l = await launcherIn(
            'late-failure',
            '#!/bin/sh\nexec >/dev/null 2>&1\ntouch started\nsleep 20\nexit 3\n',
            '',
        );
        try {
            const id = await l.window();
            await run('xdotool', ['mousemove', '--window', id, '570', '422'], { env: l.env });
            await new Promise((r) => setTimeout(r, 500));
            const idle = await playCard(l.env, id, 'late-idle');
            await run('xdotool', ['click', '1'], { env: l.env });
            const clicked = Date.now();
            await until(() => exists(join(l.own, 'started')), 'PlugY to start');
            // Held through the first watch (5 s) and the pause after it (3 s):
            // past the pause alone (which would free it 3 s after the start)
            // it still looks starting, and it is free again well before the
            // game ends. A loaded machine may draw late: each look is awaited.
            await new Promise((r) => setTimeout(r, Math.max(0, clicked + 5500 - Date.now())));
            await until(
                async () => (await differingPixels(idle, await playCard(l.env, id, 'late-held'))) > 2000,
                'Play to look starting during the watch',
                6000,
            );
            await until(
                async () => (await differingPixels(idle, await playCard(l.env, id, 'late-free'))) < 50,
                'Play to be free again after its pause',
            );
            assert.doesNotMatch(l.output(), /The game stopped/);
            const line =
                'The game stopped: PlugY.exe stopped with an error 20 seconds after it started. Press Play to start it again.';
            await until(() => l.output().includes(line), 'the line about the stopped game', 40000);
            await run('import', ['-window', id, join(OUTPUT, 'e2e-late-failure.png')], { env: l.env });
        } finally {
            await l.stop();
        }
    });

    it('behind a Wi-Fi login page the old files keep their bytes, the game starts, and a later start downloads again', async () => {
        const before = {};
        for (const file of ['mrvndata.mpq', 'BH.dll', 'mrvn-emberfall.json'])
            before[file] = await readFile(join(folder, file), 'utf8');
        // The pack files are those of an older release.
        const l = await launcherIn('portal', '#!/bin/sh\nexec >/dev/null 2>&1\ntouch started\n', '/portal');
        await writeFile(join(l.own, 'mrvn-emberfall.json'), JSON.stringify({ ...MANIFEST, version: '7.0' }));
        before['mrvn-emberfall.json'] = JSON.stringify({ ...MANIFEST, version: '7.0' });
        let stopped = false;
        try {
            const id = await l.window();
            // Without readable release information there is no patch-notes
            // card: Play sits in the middle.
            await run('xdotool', ['mousemove', '--window', id, '410', '422', 'click', '1'], { env: l.env });
            await until(() => exists(join(l.own, 'started')), 'PlugY to start');
            const line =
                'Update failed: the server sent a web page instead of the game archive (mrvndata.mpq); is a Wi-Fi login page in the way? The files you had were kept.';
            await until(() => l.output().includes(line), 'the line about the login page');
            for (const [file, bytes] of Object.entries(before))
                assert.equal(await readFile(join(l.own, file), 'utf8'), bytes, file);
            assert.deepEqual(
                (await readdir(l.own)).filter((n) => n.endsWith('.part')),
                [],
            );
            await run('import', ['-window', id, join(OUTPUT, 'e2e-portal.png')], { env: l.env });
            await l.stop({ keep: true });
            stopped = true;

            // The next start, on the mended network, downloads the release.
            const mended = spawn(join(l.own, 'mrvn-emberfall-launcher'), [], {
                cwd: tmpdir(),
                env: {
                    ...process.env,
                    DISPLAY: x.display,
                    MRVN_LAUNCHER_RELEASE_URL: `${base}/releases/latest`,
                    MRVN_LAUNCHER_MANIFEST_URL: `${base}/mrvn-emberfall.json`,
                    MRVN_LAUNCHER_LINKS_URL: `${base}/links.json`,
                },
                stdio: 'ignore',
            });
            const gone = new Promise((r) => mended.once('exit', r));
            try {
                await until(
                    async () => (await readFile(join(l.own, 'mrvn-emberfall.json'), 'utf8')).includes('"7.1"'),
                    'the update on the mended network',
                );
                assert.equal(await readFile(join(l.own, 'mrvndata.mpq'), 'utf8'), 'MPQ\x1Aarchive bytes');
            } finally {
                mended.kill('SIGTERM');
                await gone;
            }
        } finally {
            if (!stopped) await l.stop();
            await rm(l.own, { recursive: true, force: true });
        }
    });

    it('a plug-in refused after a good archive keeps all three old files; the next start downloads again', async () => {
        const l = await launcherIn('half', '#!/bin/sh\nexit 0\n', '/half');
        const names = ['mrvndata.mpq', 'BH.dll', 'mrvn-emberfall.json'];
        const before = {};
        for (const file of names) before[file] = await readFile(join(l.own, file));
        let stopped = false;
        try {
            const line =
                'Update failed: the server sent a web page instead of the item-display plug-in (BH.dll); is a Wi-Fi login page in the way? The files you had were kept.';
            await until(() => l.output().includes(line), 'the line about the plug-in');
            for (const file of names) assert.deepEqual(await readFile(join(l.own, file)), before[file], file);
            assert.deepEqual(
                (await readdir(l.own)).filter((n) => n.endsWith('.part')),
                [],
            );
            await l.stop({ keep: true });
            stopped = true;

            // The next start, with the plug-in mended, stores the whole release.
            halfMended = true;
            const mended = spawn(join(l.own, 'mrvn-emberfall-launcher'), [], {
                cwd: tmpdir(),
                env: {
                    ...process.env,
                    DISPLAY: x.display,
                    MRVN_LAUNCHER_RELEASE_URL: `${base}/half/releases/latest`,
                    MRVN_LAUNCHER_MANIFEST_URL: `${base}/half/mrvn-emberfall.json`,
                    MRVN_LAUNCHER_LINKS_URL: `${base}/half/links.json`,
                },
                stdio: 'ignore',
            });
            const gone = new Promise((r) => mended.once('exit', r));
            try {
                await until(
                    async () => (await readFile(join(l.own, 'mrvn-emberfall.json'), 'utf8')).includes('"7.2"'),
                    'the update with the plug-in mended',
                );
                assert.equal(await readFile(join(l.own, 'mrvndata.mpq'), 'utf8'), 'MPQ\x1A7.2 archive');
                assert.equal(await readFile(join(l.own, 'BH.dll'), 'utf8'), 'MZ 7.2 plug-in');
            } finally {
                mended.kill('SIGTERM');
                await gone;
            }
        } finally {
            if (!stopped) await l.stop();
            await rm(l.own, { recursive: true, force: true });
        }
    });

    it('a second launcher in the same folder says why, touches no file and ends; the first stays open', async () => {
        const l = await launcherIn('second', '#!/bin/sh\nexit 0\n', '');
        // Each entry's bytes and times.
        const snapshot = async () => {
            const entries = {};
            for (const name of (await readdir(l.own)).sort()) {
                const info = await stat(join(l.own, name));
                entries[name] = { bytes: (await readFile(join(l.own, name))).toString('hex'), mtime: info.mtimeMs };
            }
            return entries;
        };
        try {
            const id = await l.window();
            // What a store cut short leaves: a launcher that got past the
            // lock would put it back at its start.
            await writeFile(join(l.own, '.mrvn-kept.mrvndata.mpq.part'), 'MPQ\x1Aan older archive');
            const before = await snapshot();
            const second = spawn(join(l.own, 'mrvn-emberfall-launcher'), [], {
                cwd: tmpdir(),
                env: { ...process.env, DISPLAY: x.display },
                stdio: ['ignore', 'ignore', 'pipe'],
            });
            let said = '';
            second.stderr.on('data', (d) => (said += d));
            const ended = new Promise((r) => second.once('exit', (code) => r(code)));
            await until(() => said.includes('The launcher is already open for this game folder.'), 'the line');
            // Its dialog says the same on screen; OK ends it.
            const box = await windowOf(l.env, second.pid, 'the dialog');
            await run('import', ['-window', 'root', join(OUTPUT, 'e2e-second-launcher.png')], { env: l.env });
            await run('xdotool', ['windowfocus', '--sync', box, 'key', 'Return'], { env: l.env });
            assert.equal(await ended, 0);
            assert.deepEqual(await snapshot(), before);
            // The first launcher's window is still there.
            const { stdout: still } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], {
                env: l.env,
            });
            assert.deepEqual(still.trim().split('\n'), [id]);
        } finally {
            await l.stop();
        }
    });

    it('a league saved while offline is not played on the other archive, and the next start online installs it', async () => {
        // Offline: nothing answers at these addresses.
        const dead = 'http://127.0.0.1:1';
        const l = await launcherIn('league', '#!/bin/sh\nexec >/dev/null 2>&1\ntouch started\n', '', {
            MRVN_LAUNCHER_RELEASE_URL: `${dead}/releases/latest`,
            MRVN_LAUNCHER_MANIFEST_URL: `${dead}/mrvn-emberfall.json`,
            MRVN_LAUNCHER_LINKS_URL: `${dead}/links.json`,
        });
        const standard = await readFile(join(l.own, 'mrvndata.mpq'), 'utf8');
        assert.equal(await readFile(join(l.own, 'mrvn-emberfall-installed.json'), 'utf8'), '{"craftingLeague":false}');
        let stopped = false;
        try {
            // The window, drawn, once its offline start-up has said nothing.
            const id = await windowOf(l.env, l.pid, 'the window');
            await drawn(l.env, id, 'league-offline');
            // Settings, then, once the dialog covers the window and holds
            // still, tick Crafting League (it has the focus) and Save (the
            // last of the dialog's buttons).
            const closed = await playCard(l.env, id, 'league-no-dialog');
            await run('xdotool', ['mousemove', '--window', id, '40', '28', 'click', '1'], { env: l.env });
            await until(
                async () => (await differingPixels(closed, await playCard(l.env, id, 'league-dialog'))) > 2000,
                'the dialog over the window',
            );
            await drawn(l.env, id, 'league-dialog');
            await run('xdotool', ['key', '--delay', '150', 'space', 'Tab', 'Tab', 'Tab', 'Tab', 'Return'], {
                env: l.env,
            });
            await until(
                async () =>
                    (await readFile(join(l.own, 'mrvn-emberfall-launcher.json'), 'utf8')) === '{"craftingLeague":true}',
                'the saved league',
            );
            await until(() => l.output().includes('crafting-league-mrvndata.mpq could not be downloaded'), 'the line');
            // Play, in the middle without patch notes: the game is not started
            // on the standard archive, and the line says why and what to do.
            await run('xdotool', ['mousemove', '--window', id, '410', '422', 'click', '1'], { env: l.env });
            await until(
                () =>
                    l
                        .output()
                        .includes(
                            'The game was not started: the Crafting League archive is not installed yet (crafting-league-mrvndata.mpq could not be downloaded: the server could not be reached). Press Play to try again, or untick Crafting League in Settings to play with the standard archive that is installed.',
                        ),
                'the line about the league',
            );
            await run('import', ['-window', id, join(OUTPUT, 'e2e-league-offline.png')], { env: l.env });
            assert.equal(await exists(join(l.own, 'started')), false);
            assert.equal(await readFile(join(l.own, 'mrvndata.mpq'), 'utf8'), standard);
            await l.stop({ keep: true });
            stopped = true;

            // The next start, online: the league archive is stored, and Play
            // starts the game with it.
            const before = requests.length;
            const online = spawn(join(l.own, 'mrvn-emberfall-launcher'), [], {
                cwd: tmpdir(),
                env: {
                    ...l.env,
                    MRVN_LAUNCHER_RELEASE_URL: `${base}/releases/latest`,
                    MRVN_LAUNCHER_MANIFEST_URL: `${base}/mrvn-emberfall.json`,
                    MRVN_LAUNCHER_LINKS_URL: `${base}/links.json`,
                },
                stdio: 'ignore',
            });
            const gone = new Promise((r) => online.once('exit', r));
            try {
                await until(
                    async () =>
                        (await readFile(join(l.own, 'mrvn-emberfall-installed.json'), 'utf8')) ===
                        '{"craftingLeague":true}',
                    'the league archive stored',
                );
                assert.equal(await readFile(join(l.own, 'mrvndata.mpq'), 'utf8'), 'MPQ\x1Aleague archive bytes');
                assert.ok(
                    requests.slice(before).some((r) => r.path === '/releases/latest/crafting-league-mrvndata.mpq'),
                );
                const onlineId = await windowOf(l.env, online.pid, 'the window online');
                await drawn(l.env, onlineId, 'league-online');
                await run('xdotool', ['mousemove', '--window', onlineId, '570', '422', 'click', '1'], { env: l.env });
                await until(() => exists(join(l.own, 'started')), 'PlugY to start with the league archive');
            } finally {
                online.kill('SIGTERM');
                await gone;
            }
        } finally {
            if (!stopped) await l.stop();
            await rm(l.own, { recursive: true, force: true });
        }
    });

    it('without a display, ends with a message and a non-zero exit', async () => {
        const env = { ...process.env };
        delete env.DISPLAY;
        delete env.WAYLAND_DISPLAY;
        const child = startLauncher(env);
        let err = '';
        child.stderr.on('data', (d) => (err += d));
        const code = await new Promise((r) => child.once('exit', (c) => r(c)));
        assert.notEqual(code, 0);
        assert.match(err, /cannot open a window/);
    });
});
