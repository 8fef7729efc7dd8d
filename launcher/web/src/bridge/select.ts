// Picks the bridge for this page: the shell's when the page runs in the
// launcher window, a stand-in that a test harness installed otherwise.

import { BridgeError, type Bridge } from './Bridge';
import { createShellBridge, findShellHandler } from './shellBridge';

declare global {
    interface Window {
        __mrvnTestBridge?: Bridge;
    }
}

export function selectBridge(): Bridge {
    const handler = findShellHandler();
    if (handler) return createShellBridge(handler);
    if (window.__mrvnTestBridge) return window.__mrvnTestBridge;
    return new Proxy({} as Bridge, {
        get: (_target, op) => () => Promise.reject(new BridgeError(String(op), 'no launcher shell')),
    });
}
