// Shared set-up of the Controls screen's tests: the menu's client with the
// host routines the screen reaches as recording stand-ins, the own list in
// use, and the screen's state back at its start.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/PanelImages.h"
#include "tests/morvane/client/FreshClientState.h"
#include "tests/morvane/client/OptionsMenuTestSupport.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {

class ControlsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        ResetControlsScreen();
        MRVN_STAND_IN(world(), D2CLIENT_ControlsScrollBy, [](int32_t) {});
        // The host's scroll by rows, taken to keep the first visible row within its steps.
        MRVN_STAND_IN(world(), D2CLIENT_ControlsScrollRows,
                      [this](int32_t rows) { First() = std::clamp(First() + rows, 0, std::max(steps_, 0)); });
        MRVN_STAND_IN(world(), D2CLIENT_Off11240, [this] { return steps_; });
        MRVN_STAND_IN(world(), D2CLIENT_Off114F0, [](int32_t) {});
        MRVN_STAND_IN(world(), D2CLIENT_Off12EB0, [] {});
        MRVN_STAND_IN(world(), D2CLIENT_Off429C0, [this] { Host("Off429C0"); });
        MRVN_STAND_IN(world(), D2CLIENT_Off42880, [this] { Host("Off42880"); });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off38CD0, [this](uint32_t) { return hostAccepts_; });
        MRVN_STAND_IN(world(), D2CLIENT_Off420E0, [this] { return wheel_; });
        MRVN_STAND_IN(world(), D2CLIENT_Off42090, [] { return 0; });
        HostVariable<int32_t>(D2CLIENT_Off119854) = 1;
        MrvnEdge_SelectControlsRowTable();
        Selected() = 0;
        First() = 0;
        HostVariable<int32_t>(D2CLIENT_Off11C3A4) = 0;
        HostVariable<int32_t>(D2CLIENT_Off11C540) = 0;
        world().client().SetScreen(800, 600);
        DropPanelImages();   // handles of an earlier world
    }
    void TearDown() override {
        ResetControlsScreen();
        MenuTest::TearDown();
    }
    static int32_t& Selected() { return HostVariable<int32_t>(D2CLIENT_ControlsSelectedRow); }
    static int32_t& First() { return HostVariable<int32_t>(D2CLIENT_ControlsFirstVisibleRow); }
    static int32_t& ThumbY() { return HostVariable<int32_t>(D2CLIENT_ControlsScrollThumbY); }

    // Runs a handler with a message record as the host's dispatch hands it over.
    GameMessage* Run(void(MRVN_STDCALL* handler)(GameMessage*), uint32_t wParam = 0, uint32_t lParam = 0) {
        message_ = Message{};
        message_.get()->key = wParam;
        message_.get()->flags = lParam;
        handler(message_.get());
        return message_.get();
    }
    // A button message at (x, y): the mouse in lParam's two words.
    GameMessage* RunAt(void(MRVN_STDCALL* handler)(GameMessage*), int32_t x, int32_t y) {
        return Run(handler, 0, (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
    }
    size_t CallsOf(HostAccessor& accessor) { return world().Calls(accessor).calls().size(); }
    // The sounds played since the last ForgetSounds.
    std::vector<int32_t> Sounds() {
        std::vector<int32_t> sounds;
        const auto& all = world().client().sounds();
        for (size_t i = soundMark_; i < all.size(); ++i) sounds.push_back(all[i].sound);
        return sounds;
    }
    void ForgetSounds() { soundMark_ = world().client().sounds().size(); }
    std::vector<int32_t> Values(HostAccessor& accessor) {
        std::vector<int32_t> values;
        for (const auto& call : world().Calls(accessor).calls()) values.push_back(static_cast<int32_t>(call[0]));
        return values;
    }
    std::vector<uint32_t> ScrollSteps() {
        std::vector<uint32_t> steps;
        for (const auto& call : world().Calls(acc::D2CLIENT_ControlsScrollBy).calls()) steps.push_back(call[0]);
        return steps;
    }

    Message message_;
    int32_t hostAccepts_ = 1;
    int32_t wheel_ = 1;
    int32_t steps_ = kControlsScrollRange;
    size_t soundMark_ = 0;
};

}   // namespace mrvn::testing
