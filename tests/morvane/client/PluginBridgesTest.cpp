// The bridges to the BH and D2GL plug-ins against the simulated plug-ins:
// which module and exports they use, when readiness is asked, and that
// nothing is called while a plug-in is absent or not ready.
#include "morvane/client/PluginBridges.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/morvane/support/SimPlugins.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;
using PluginBridges = WorldTest;

// Every BH call once, in order, with what the reads answered.
Lines UseBh() {
    // Only the two reads give answers. The three writes show up only in the simulated plug-in's
    // call log.
    Lines answers;
    answers.push_back("ready " + std::to_string(IsBhReady()));
    answers.push_back("get " + std::to_string(BhGetConfig(4)));
    BhSetConfig(9, 1);
    BhInteract(11);
    BhShowPlayersGear();
    return answers;
}

// In the "without one export" case, the call on the missing export asks BHIsReady a second time
// and then is not made. In "ready answers 2", the raw readiness value 2 passes through and still
// lets every call through.
TEST_F(PluginBridges, BhCallsReachTheExportsOnlyWhileBhIsReady) {
    struct Case {
        const char* what;
        bool added;
        int32_t ready;
        std::set<std::string> missing;
        Lines answers, calls;
    };
    const Lines all = {"BH.dll BHIsReady", "BH.dll _BHGetConfig@4 4", "BH.dll _BHSetConfig@8 9 1",
                       "BH.dll _BHInteract@4 11", "BH.dll BHShowPlayersGear"};
    const Case cases[] = {
        {"absent", false, 1, {}, {"ready 0", "get 0"}, {}},
        {"present and ready", true, 1, {}, {"ready 1", "get 7"}, all},
        {"present, not ready", true, 0, {}, {"ready 0", "get 0"}, {"BH.dll BHIsReady"}},
        {"without its ready export", true, 1, {"BHIsReady"}, {"ready 0", "get 0"}, {}},
        {"without one export",
         true,
         1,
         {"_BHInteract@4"},
         {"ready 1", "get 7"},
         {"BH.dll BHIsReady", "BH.dll _BHGetConfig@4 4", "BH.dll _BHSetConfig@8 9 1", "BH.dll BHIsReady",
          "BH.dll BHShowPlayersGear"}},
        {"ready answers 2", true, 2, {}, {"ready 2", "get 7"}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs on a fresh fixture, so no plug-in, option or call log from an earlier
        // case carries over.
        TearDown();
        SetUp();
        if (c.added) {
            world().plugins().AddBh(true, c.missing);
            world().plugins().SetReady("BH.dll", c.ready);
            world().plugins().SetOption("BH.dll", 4, 7);
        }
        EXPECT_EQ(UseBh(), c.answers);
        EXPECT_EQ(world().plugins().CallLines(), c.calls);
    }
}

// The first IsBhReady answer is cached. EnsureBhResolved does not ask BH again once it has
// resolved, but ResolveBhExports always asks, and its new answer of 0 replaces the cache and
// blocks BhSetConfig.
TEST_F(PluginBridges, BhReadinessIsAskedOnceButEveryResolveAsksAgain) {
    world().plugins().AddBh();
    EXPECT_EQ(IsBhReady(), 1);
    world().plugins().SetReady("BH.dll", 0);
    EXPECT_EQ(IsBhReady(), 1) << "the cached answer";
    EnsureBhResolved();
    EXPECT_EQ(world().plugins().CountCalls("BH.dll", "BHIsReady"), 1u);
    ResolveBhExports();
    EXPECT_EQ(world().plugins().CountCalls("BH.dll", "BHIsReady"), 2u);
    EXPECT_EQ(IsBhReady(), 0);
    BhSetConfig(3, 1);
    EXPECT_EQ(world().plugins().CountCalls("BH.dll", "_BHSetConfig@8"), 0u) << "BH said it is not ready";
}

// The plug-ins are added unloaded, so the first questions find no module. Loading them later
// changes nothing until the Ensure calls resolve again, which they do here because the earlier
// resolve found nothing.
TEST_F(PluginBridges, APluginLoadedAfterTheFirstQuestionIsFoundByTheNextResolve) {
    world().plugins().AddBh(false);
    world().plugins().AddD2gl("glide3x.dll", false);
    EXPECT_EQ(IsBhReady(), 0);
    EXPECT_EQ(IsD2glReady(), 0);
    world().plugins().Load("BH.dll");
    world().plugins().Load("glide3x.dll");
    EXPECT_EQ(IsBhReady(), 0) << "the cache is not asked again";
    // A call made before re-resolving still goes nowhere and answers 0.
    EXPECT_EQ(BhGetConfig(1), 0);
    EnsureBhResolved();
    EnsureD2glResolved();
    EXPECT_EQ(IsBhReady(), 1);
    EXPECT_EQ(IsD2glReady(), 1);
    world().plugins().SetOption("BH.dll", 1, 5);
    EXPECT_EQ(BhGetConfig(1), 5);
}

// glide3x.dll is preferred to ddraw.dll when both are loaded, and the module name matches in any
// letter case. With neither loaded, each call is skipped, reads answer 0 and nothing reaches the
// plug-ins.
TEST_F(PluginBridges, D2glIsTakenFromGlide3xElseDdrawInAnyLetterCase) {
    struct Case {
        const char* what;
        std::vector<std::string> modules;
        const char* used;   // null: none
    };
    const Case cases[] = {
        {"neither", {}, nullptr},
        {"glide3x only", {"glide3x.dll"}, "glide3x.dll"},
        {"ddraw only", {"ddraw.dll"}, "ddraw.dll"},
        {"both", {"ddraw.dll", "glide3x.dll"}, "glide3x.dll"},
        {"upper case", {"DDRAW.DLL"}, "DDRAW.DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (const std::string& module : c.modules) {
            world().plugins().AddD2gl(module);
            // Option 2 is set to 1 in every loaded module, so the query reads 1 from whichever
            // module was chosen.
            world().plugins().SetOption(module, 2, 1);
        }
        const int32_t ready = IsD2glReady();
        const int32_t value = D2glConfigQuery(2);
        D2glConfigSet(3, 4);
        CallD2glToggleInterface();
        CallD2glCopyTooltipScreenShot();
        if (c.used == nullptr) {
            EXPECT_EQ(ready, 0);
            EXPECT_EQ(value, 0);
            EXPECT_EQ(world().plugins().CallLines(), Lines{});
            continue;
        }
        const std::string m = c.used;
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(world().plugins().CallLines(),
                  (Lines{m + " d2glIsReady", m + " _d2glConfigQueryImpl@4 2", m + " _d2glConfigSetImpl@8 3 4",
                         m + " d2glToggleInterface", m + " d2glCopyTooltipScreenShot"}));
    }
}

// The D2GL query goes through even though readiness answers 0. The missing toggle export makes the
// bridge ask d2glIsReady again, as the expected log shows, and the toggle itself is never called.
TEST_F(PluginBridges, D2glCallsDoNotLookAtReadinessButSkipMissingExports) {
    world().plugins().AddD2gl("ddraw.dll", true, {"d2glToggleInterface"});
    world().plugins().SetReady("ddraw.dll", 0);
    world().plugins().SetOption("ddraw.dll", 5, 9);
    EXPECT_EQ(IsD2glReady(), 0);
    EXPECT_EQ(D2glConfigQuery(5), 9);
    CallD2glToggleInterface();
    EXPECT_EQ(world().plugins().CallLines(),
              (Lines{"ddraw.dll d2glIsReady", "ddraw.dll _d2glConfigQueryImpl@4 5", "ddraw.dll d2glIsReady"}))
        << "a missing export resolves again, and is not called";
}

TEST_F(PluginBridges, ClosingTheMenuComesBeforeTheInterfaceToggle) {
    world().plugins().AddD2gl("glide3x.dll");
    size_t pluginCallsAtClose = 99;
    auto& close = MRVN_STAND_IN(world(), D2CLIENT_Off656B0,
                                [&](int32_t) { pluginCallsAtClose = world().plugins().calls().size(); });
    CloseMenuAndToggleD2glInterface();
    ASSERT_EQ(close.calls().size(), 1u);
    EXPECT_EQ(close.last()[0], 0u);
    // Zero plug-in calls at close means the menu closed before the toggle reached D2GL.
    EXPECT_EQ(pluginCallsAtClose, 0u);
    EXPECT_EQ(world().plugins().CountCalls("glide3x.dll", "d2glToggleInterface"), 1u);
}

}   // namespace
}   // namespace mrvn::testing
