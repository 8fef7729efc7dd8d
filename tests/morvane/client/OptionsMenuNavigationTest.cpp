// The options menu's message table: the selection over a small page of every
// kind of entry, values changed with Left and Right, Enter, Esc between real
// pages, and the mouse buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/PatchOwnData.h"
#include "morvane/client/OptionsMenu.h"
#include "tests/morvane/client/OptionsMenuTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn::testing {
namespace {

// The handlers are plain stdcall functions that cannot capture anything, so they report through
// globals that SetUp resets.
int gChanges = 0;
int32_t gLastChanged = -1;
bool gAllDisabled = false;
// The value is read after the handler has changed it, so gLastChanged holds the new value.
void MRVN_STDCALL CountChange(MenuItem* entry) {
    ++gChanges;
    gLastChanged = entry->value;
}
int32_t MRVN_STDCALL Disabled() { return 0; }
int32_t MRVN_STDCALL EnabledUnlessAllOff() { return gAllDisabled ? 0 : 1; }

// 0 title, 1 button, 2 choice of 3, 3 disabled button, 4 slider of 5, 5 title, 6 button.
class MenuNavigation : public MenuTest {
protected:
    // entryAtY maps a mouse y to entry y / 10: 42 is the slider at 4, 65 is the button at 6, 5 is
    // the title at 0, and 31 is the disabled button at 3.
    void SetUp() override {
        MenuTest::SetUp();
        gChanges = 0;
        gLastChanged = -1;
        gAllDisabled = false;
        entries_[0].kind = kMenuTitle;
        entries_[1].kind = kMenuButton;
        entries_[2].kind = kMenuChoice;
        entries_[2].count = 3;
        entries_[3].kind = kMenuButton;
        entries_[3].enable = &Disabled;
        entries_[4].kind = kMenuSlider;
        entries_[4].count = 5;
        entries_[5].kind = kMenuTitle;
        entries_[6].kind = kMenuButton;
        for (MenuItem& entry : entries_) {
            // Titles get no enable handler, and entry 3 keeps Disabled. Every other entry follows
            // gAllDisabled.
            if (entry.kind != kMenuTitle && entry.enable == nullptr) entry.enable = &EnabledUnlessAllOff;
            entry.change = &CountChange;
        }
        page_.count = 7;
        HostVariable<MenuPage*>(D2CLIENT_OptionsMenuEntryCount) = &page_;
        HostVariable<MenuItem*>(D2CLIENT_OptionsMenuEntries) = entries_;
        activate_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_ActivateOptionsMenuEntry, [](MenuItem*) { return 0; });
        entryAtY_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OptionsMenuEntryAtY, [](int32_t y) { return y / 10; });
        drag_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off64FD0, [](MenuItem*, int32_t) { return 0; });
    }

    // Runs a handler as the host does and checks that it ended the message.
    void Run(void(MRVN_STDCALL* handler)(GameMessage*)) {
        Message message;
        // Counting the stops first makes the check below require exactly one new stop for this
        // message.
        const size_t stops = world().Calls(acc::STORM_StopMessageDispatch).calls().size();
        handler(message.get());
        EXPECT_EQ(message.get()->handled, 1);
        EXPECT_EQ(message.get()->result, 0);
        ASSERT_EQ(world().Calls(acc::STORM_StopMessageDispatch).calls().size(), stops + 1);
        EXPECT_EQ(world().Calls(acc::STORM_StopMessageDispatch).calls().back()[0], ToWord(message.get()));
    }
    size_t Sounds() {
        size_t count = 0;
        // Only the options-menu sound is counted, so other sounds the client plays do not affect
        // the checks.
        for (const SoundCall& sound : world().client().sounds()) count += sound.sound == kOptionsMenuSound ? 1 : 0;
        return count;
    }
    static uint32_t ToWord(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

    MenuPage page_{};
    MenuItem entries_[7]{};
    StandIn* activate_ = nullptr;
    StandIn* entryAtY_ = nullptr;
    StandIn* drag_ = nullptr;
};

TEST_F(MenuNavigation, UpAndDownWrapAndSkipTitlesAndDisabledEntries) {
    struct Case {
        const char* what;
        void(MRVN_STDCALL* key)(GameMessage*);
        int32_t from;
        bool allDisabled;
        int32_t to;
    };
    // Down from 2 skips the disabled 3, and down from 4 skips the title at 5. Down from 6 wraps
    // past the title at 0 to 1. A selection of 40 is off the page, so it restarts at 0 and moves
    // down to 1. With everything disabled, the selection stays put. A sound plays only when the
    // selection moves.
    const Case cases[] = {
        {"down to the next", &OptionsMenuDown, 1, false, 2},
        {"down over the disabled entry", &OptionsMenuDown, 2, false, 4},
        {"down over a title", &OptionsMenuDown, 4, false, 6},
        {"down wraps over the first title", &OptionsMenuDown, 6, false, 1},
        {"up wraps over the first title", &OptionsMenuUp, 1, false, 6},
        {"up over a title", &OptionsMenuUp, 6, false, 4},
        {"up over the disabled entry", &OptionsMenuUp, 4, false, 2},
        {"a selection off the page starts at 0", &OptionsMenuDown, 40, false, 1},
        {"nothing selectable: the selection stays", &OptionsMenuDown, 4, true, 4},
        {"nothing selectable, up", &OptionsMenuUp, 4, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().client().Clear();
        gAllDisabled = c.allDisabled;
        Selection() = c.from;
        Run(c.key);
        EXPECT_EQ(Selection(), c.to);
        EXPECT_EQ(Sounds(), c.to != c.from ? 1u : 0u);
    }
}

TEST_F(MenuNavigation, LeftAndRightWrapAChoiceAndHoldASlider) {
    struct Case {
        const char* what;
        void(MRVN_STDCALL* key)(GameMessage*);
        int32_t entry, from, to;
    };
    // The choice has 3 values and wraps (2 to 0, 0 to 2). The slider has 5 and stops at 0 and 4.
    const Case cases[] = {
        {"choice right", &OptionsMenuRight, 2, 0, 1},
        {"choice right on the last wraps to the first", &OptionsMenuRight, 2, 2, 0},
        {"choice left on the first wraps to the last", &OptionsMenuLeft, 2, 0, 2},
        {"slider right", &OptionsMenuRight, 4, 2, 3},
        {"slider left", &OptionsMenuLeft, 4, 2, 1},
        {"slider right on the last stays", &OptionsMenuRight, 4, 4, 4},
        {"slider left on the first stays", &OptionsMenuLeft, 4, 0, 0},
        {"a button has no value", &OptionsMenuRight, 1, 0, 0},
        {"a disabled entry is not changed", &OptionsMenuRight, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().client().Clear();
        gChanges = 0;
        Selection() = c.entry;
        entries_[c.entry].value = c.from;
        // Giving the disabled button a count of 2 makes a change possible, so only its enable
        // handler can be what refuses it.
        if (c.entry == 3) entries_[3].count = 2;
        Run(c.key);
        EXPECT_EQ(entries_[c.entry].value, c.to);
        const bool changed = c.to != c.from;
        EXPECT_EQ(gChanges, changed ? 1 : 0);
        if (changed) {
            EXPECT_EQ(gLastChanged, c.to) << "the change handler sees the new value";
        }
        EXPECT_EQ(Sounds(), changed ? 1u : 0u);
    }
}

TEST_F(MenuNavigation, EnterActivatesTheSelectedEntry) {
    Selection() = 6;
    Run(&OptionsMenuEnter);
    ASSERT_EQ(activate_->calls().size(), 1u);
    EXPECT_EQ(activate_->last()[0], ToWord(&entries_[6]));

    // A selection past count 7 is ignored rather than used as an index.
    Selection() = 9;   // off the page: nothing to activate
    Run(&OptionsMenuEnter);
    EXPECT_EQ(activate_->calls().size(), 1u);
}

TEST_F(MenuNavigation, ButtonDownSelectsAndUpOverTheSameEntryActivates) {
    // y 42 selects entry 4 through the y / 10 mapping, and the drag routine receives that entry
    // and the raw y.
    HostVariable<int32_t>(D2CLIENT_MouseY) = 42;   // entry 4
    Run(&OptionsMenuButtonDown);
    EXPECT_EQ(Selection(), 4);
    ASSERT_EQ(drag_->calls().size(), 1u);
    EXPECT_EQ(drag_->last(), (std::vector<uint32_t>{ToWord(&entries_[4]), 42}));

    auto dragState = [] {
        return std::vector<int32_t>{HostVariable<int32_t>(D2CLIENT_OffF46C8), HostVariable<int32_t>(D2CLIENT_OffF46C4),
                                    HostVariable<int32_t>(D2CLIENT_OptionsMenuMouseDown),
                                    HostVariable<int32_t>(D2CLIENT_Off11C06C)};
    };
    // Every release must reset the four drag cells to 16, 16, 0, 0. dirty() sets them to 7 first,
    // so the reset is visible.
    const std::vector<int32_t> rest{16, 16, 0, 0};
    auto dirty = [] {
        for (auto cell : {D2CLIENT_OffF46C8, D2CLIENT_OffF46C4, D2CLIENT_OptionsMenuMouseDown, D2CLIENT_Off11C06C})
            HostVariable<int32_t>(cell) = 7;
    };

    dirty();
    Run(&OptionsMenuButtonUp);
    ASSERT_EQ(activate_->calls().size(), 1u);
    EXPECT_EQ(activate_->last()[0], ToWord(&entries_[4]));
    EXPECT_EQ(dragState(), rest);

    // Released over another entry: nothing activated, the drag still reset.
    Run(&OptionsMenuButtonDown);
    // 65 maps to entry 6, not the pressed entry 4, so nothing is activated.
    HostVariable<int32_t>(D2CLIENT_MouseY) = 65;
    dirty();
    Run(&OptionsMenuButtonUp);
    EXPECT_EQ(activate_->calls().size(), 1u);
    EXPECT_EQ(dragState(), rest);

    // A title or a disabled entry under the mouse is not selected; the release does nothing.
    for (int32_t y : {5, 31}) {
        SCOPED_TRACE(y);
        HostVariable<int32_t>(D2CLIENT_MouseY) = y;
        Selection() = 6;
        Run(&OptionsMenuButtonDown);
        Run(&OptionsMenuButtonUp);
        EXPECT_EQ(Selection(), 6);
        EXPECT_EQ(activate_->calls().size(), 1u);
    }
}

// With no page, each handler still must stop the message, which Run checks, and must do nothing
// else.
TEST_F(MenuNavigation, WithoutAPageEveryHandlerOnlyEndsItsMessage) {
    HostVariable<MenuPage*>(D2CLIENT_OptionsMenuEntryCount) = nullptr;
    for (auto handler : {&OptionsMenuDown, &OptionsMenuUp, &OptionsMenuLeft, &OptionsMenuRight, &OptionsMenuEnter,
                         &OptionsMenuButtonDown, &OptionsMenuButtonUp})
        Run(handler);
    EXPECT_TRUE(activate_->calls().empty());
    EXPECT_EQ(Sounds(), 0u);
}

TEST_F(MenuNavigation, KeysAllocateNothing) {
    Selection() = 2;
    // The warm-up round moves one-time allocations outside the counted scope.
    for (auto key : {&OptionsMenuDown, &OptionsMenuUp, &OptionsMenuRight, &OptionsMenuLeft, &OptionsMenuEnter})
        Run(key);   // warms up the thunks and bridges
    world().client().Clear();
    {
        AllocationScope scope;
        Message message;
        OptionsMenuDown(message.get());
        OptionsMenuUp(message.get());
        OptionsMenuRight(message.get());
        OptionsMenuLeft(message.get());
        OptionsMenuEnter(message.get());
        EXPECT_EQ(scope.count(), 0u);
    }
    // From selection 2, Down and Up each move the selection and Right and Left each change the
    // choice, giving 4 sounds. Enter adds none.
    EXPECT_EQ(Sounds(), 4u);   // the host was reached
}

// ---- Esc, between the real pages --------------------------------------------------

TEST_F(MenuTest, EscGoesBackOnePageUnlessTheMenuWasJustOpened) {
    struct Case {
        const char* what;
        uint32_t page;
        int32_t armed;
        int expectedPage;   // -1: the page stays
    };
    // A page of -1 means the page stays. Armed on a sub-page, Esc only disarms. On the options
    // page it goes back to page 0 all the same. The selection lands on the page's last entry,
    // count - 1.
    const Case cases[] = {
        {"general page back to the system's page", 6, 0, 5},
        {"system's page back to the options", 5, 0, 1},
        {"video page back to the options", 3, 0, 1},
        {"D2GL page back to the video page", 9, 0, 3},
        {"just opened on a sub-page: only disarmed", 6, 1, -1},
        {"just opened on the options page: back all the same", 1, 1, 0},
    };
    MRVN_STAND_IN(world(), D2CLIENT_Off65DF0, [](MenuItem*) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenOptionsMenuPage(0, c.page);
        gMenuEscArmed = c.armed;
        Message message;
        OptionsMenuEsc(message.get());
        EXPECT_EQ(message.get()->handled, 1);
        EXPECT_EQ(gMenuEscArmed, 0);
        const int page = c.expectedPage < 0 ? static_cast<int>(c.page) : c.expectedPage;
        EXPECT_EQ(CurrentEntries(), OptionsMenuPage(page, false).entries);
        EXPECT_EQ(Selection(), OptionsMenuPage(page, false).page->count - 1) << "on the page's back entry";
    }
    // On the main page the back entry returns to the game (the host's handler).
    OpenOptionsMenuPage(0, 0);
    Message message;
    OptionsMenuEsc(message.get());
    ASSERT_EQ(world().Calls(acc::D2CLIENT_Off65DF0).calls().size(), 1u);
}

}   // namespace
}   // namespace mrvn::testing
