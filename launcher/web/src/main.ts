// The launcher page: wires the bridge, the flows and the view together.

import './styles.css';
import { selectBridge } from './bridge/select';
import { Launcher } from './core/launcher';
import type { RemoteLocations } from './core/model';
import { SettingsDialogModel } from './core/settingsDialog';
import { createMainScreen } from './ui/mainScreen';
import { createSettingsDialog } from './ui/settingsDialogView';

declare global {
    interface Window {
        __MRVN_CONFIG__?: Partial<RemoteLocations>;
    }
}

function remoteLocations(): RemoteLocations {
    const c = window.__MRVN_CONFIG__ ?? {};
    return {
        release: (c.release ?? '').replace(/\/+$/, ''),
        manifest: c.manifest ?? '',
        links: c.links ?? '',
        notice: typeof c.notice === 'string' ? c.notice : '',
    };
}

document.addEventListener('contextmenu', (e) => e.preventDefault());

const bridge = selectBridge();
const launcher = new Launcher(bridge, remoteLocations());
const screen = createMainScreen(launcher, () => void dialog.open());
const dialog = createSettingsDialog(new SettingsDialogModel(bridge), launcher, screen.root);
launcher.onChange(() => screen.render());

document.getElementById('app')!.append(screen.root, dialog.root);
void launcher.start();
