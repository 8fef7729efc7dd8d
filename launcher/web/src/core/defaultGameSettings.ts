// The game settings tree the launcher falls back to when "Morvane.json"
// cannot be read. Keys are in the file's order.

export function defaultGameSettings(): Record<string, unknown> {
    return {
        classic_game_settings: {
            audio: {
                sound_mixer: 0,
                master_volume: 0,
                music_volume: 0,
                positional_bias: 0,
                npc_speech: 2,
                options_music: 0,
            },
            video: { contrast: 34, gamma: 155, perspective: 0, light_quality: 2, blended_shadows: 1 },
            map: {
                automapfade: 3,
                automap_centers: 1,
                automap_party: 1,
                automap_party_names: 1,
                automap_left: 1,
                automapmode: 0,
            },
            ui: { show_hp_text: 1, show_mp_text: 1, help_menu: 1, popuphireling: 1, always_run: 1, mini_panel: 0 },
            bnet: {
                skip_to_open: 0,
                aux_battle_net: '',
                lasttcpip: '',
                preferred_realm: 'MorvaneRealm',
                default_channel: '',
                last_bnet: '',
                max_player: 8,
                diff_level: 2,
                lvl_rest: 666,
                selected_game_server: 1,
            },
            other: {
                lng_file: '',
                installpath: 'C:\\Program Files (x86)\\MRVN-Emberfall\\',
                save_path: 'C:\\Program Files (x86)\\MRVN-Emberfall\\Save',
            },
        },
        mrvn_game_settings: {
            equipment_lock: { enabled: true, hotkey: 'None' },
        },
    };
}
