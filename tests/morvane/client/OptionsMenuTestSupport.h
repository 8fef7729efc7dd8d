// Shared set-up of the options menu's tests: a client in the game with the
// host routines the menu reaches as recording stand-ins, a settings folder,
// no plug-in looked up, and the menu's own state back at its start. The page
// tables are process-wide and the entries' handlers write into them (a
// slider's positions, the values): each test gives them back as it found
// them, so no test depends on the ones that ran before it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/OptionsMenu.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/client/PluginBridges.h"
#include "morvane/core/Settings.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/SimPlugins.h"

namespace mrvn::testing {

class MenuTest : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        ResetMenuState();
        pages_ = CopyPages();
        player_ = world().client().AddPlayer("Alice");
        MRVN_STAND_IN(world(), STORM_StopMessageDispatch, [](void*) {});
        MRVN_STAND_IN(world(), FOG_Ord10227, [this] { return wide_; });
        MRVN_STAND_IN(world(), D2CLIENT_Off656B0, [this](int32_t v) { Host("Off656B0 " + std::to_string(v)); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off3BA70, void MRVN_STDCALL(), [this] { Host("Off3BA70"); });
        MRVN_STAND_IN(world(), D2CLIENT_Off5FB50, [this] { Host("Off5FB50"); });
        MRVN_STAND_IN(world(), D2CLIENT_Off608D0, [this](int32_t v) { Host("Off608D0 " + std::to_string(v)); });
        MRVN_STAND_IN(world(), D2GFX_Ord10062, [this](int32_t v) { Host("Ord10062 " + std::to_string(v)); });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffA5440, [this](Unit*) { return a5440Answer_; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC1A80,
                              [this](int32_t, int32_t index) { return index == closableExcept_ ? 0 : 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC21F0, [this](int32_t index) {
            Panels()[index].state = 0;
            closed_.push_back(index);
            return 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_InstallMessageHandlers, [](int32_t, void*, void*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_RemoveMessageHandlers, [](int32_t, void*, void*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_ActivateOptionsMenuEntry, [](MenuItem*) { return 0; });
        // The host's timer lies ahead: OpenOptionsMenuPage leaves the host's menu state alone.
        sim::SetTime(1700000000, 5000);
        HostVariable<uint32_t>(D2CLIENT_OffFAD50) = 6000;
    }
    void TearDown() override {
        for (const PageCopy& copy : pages_) {
            std::memcpy(copy.view.page, copy.page.data(), copy.page.size());
            std::memcpy(copy.view.entries, copy.entries.data(), copy.entries.size());
        }
        ResetMenuState();
        KeyTest::TearDown();
    }

    // The bytes of every page and its entries, both variants.
    struct PageCopy {
        MenuPageView view;
        std::vector<uint8_t> page, entries;
    };
    static std::vector<PageCopy> CopyPages() {
        std::vector<PageCopy> copies;
        for (bool wide : {false, true}) {
            for (int page = 0; page < kMenuPageCount; ++page) {
                const MenuPageView view = OptionsMenuPage(page, wide);
                if (view.page == nullptr) continue;
                const auto* pageBytes = reinterpret_cast<const uint8_t*>(view.page);
                const auto* entryBytes = reinterpret_cast<const uint8_t*>(view.entries);
                const size_t entries = sizeof(MenuItem) * static_cast<size_t>(std::max(view.page->count, 0));
                copies.push_back({view, {pageBytes, pageBytes + sizeof(MenuPage)}, {entryBytes, entryBytes + entries}});
            }
        }
        return copies;
    }

    static void ResetMenuState() {
        ForgetPlugins();
        gMenuEscArmed = 0;
        gMenuBackEntry = nullptr;
        gAutoMapUsesD2gl = 0;
        gMenuPagesWide = false;
    }

    void Host(const std::string& line) { host_.push_back(line); }
    static PanelRecord* Panels() { return CellTarget<PanelRecord>(D2CLIENT_OffE28F8); }
    static MenuPage* CurrentPage() { return HostVariable<MenuPage*>(D2CLIENT_OptionsMenuEntryCount); }
    static MenuItem* CurrentEntries() { return HostVariable<MenuItem*>(D2CLIENT_OptionsMenuEntries); }
    static int32_t& Selection() { return HostVariable<int32_t>(D2CLIENT_OptionsMenuSelection); }

    // The entry with `label` on a page; fails the test when there is none.
    static MenuItem* Find(int page, const char* label, bool wide = false) {
        const MenuPageView view = OptionsMenuPage(page, wide);
        for (int32_t i = 0; view.page != nullptr && i < view.page->count; ++i)
            if (std::strcmp(view.entries[i].label, label) == 0) return &view.entries[i];
        ADD_FAILURE() << "no entry " << label << " on page " << page;
        static MenuItem none{};
        return &none;
    }
    // The entry's enable test as the host asks it (null: always).
    static int32_t Enabled(const MenuItem* entry) { return entry->enable == nullptr ? 1 : entry->enable(); }
    static void Load(MenuItem* entry) { entry->load(entry); }
    static void Change(MenuItem* entry, int32_t value) {
        entry->value = value;
        entry->change(entry);
    }

    // A message record as the host's dispatch hands it over.
    struct Message {
        uint8_t bytes[0x20] = {};
        GameMessage* get() { return reinterpret_cast<GameMessage*>(bytes); }
    };

    test::SettingsFolder settings_;
    Unit* player_ = nullptr;
    int32_t wide_ = 0;
    int32_t a5440Answer_ = 1;
    int32_t closableExcept_ = -1;   // the panel the host reports as not closable
    std::vector<int32_t> closed_;
    std::vector<std::string> host_;
    std::vector<PageCopy> pages_;
};

}   // namespace mrvn::testing
