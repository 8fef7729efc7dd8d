// The main table and the bridge table agree: every new call that a bridge
// expects is opened by the main table, every bridge that is switched on is
// reached from each of its sites, and nothing else is retargeted to a bridge.
#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/BridgeRows.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/top/PatchTable.h"

namespace mrvn {
namespace {

// One inbound site, as listed in InboundSites.inc: the bridge function's address, the module and
// offset of the site, and whether the table must open a new call there (true) or retarget a call
// that is already there (false).
struct LiveSite {
    const void* bridge;
    const char* module;
    uint32_t offset;
    bool newCall;
};
// Expands each MRVN_INBOUND_SITE line of the include into one initializer, so this array holds
// exactly the sites that are switched on.
const LiveSite kLiveSites[] = {
#define MRVN_INBOUND_SITE(bridge, module, offset, newCall) \
    {reinterpret_cast<const void*>(&bridge), module, offset, newCall},
#include "morvane/binding/InboundSites.inc"
#undef MRVN_INBOUND_SITE
};

// Looks up a patch-module index by comparing `name`, case-insensitively, with each module table
// file name minus its last four characters, so "D2Game" matches "D2GAME.dll". If nothing matches,
// it records a non-fatal failure and returns -1, so the key then matches no row.
int ModuleNamed(const char* name) {
    for (int i = 0; i < kGameModuleCount; ++i) {
        const std::string file = gModuleTable[i].name;
        if (strcasecmp(file.substr(0, file.size() - 4).c_str(), name) == 0) return i;
    }
    ADD_FAILURE() << "no patch module " << name;
    return -1;
}

using Key = std::pair<int, uint32_t>;

// Keys the two bridge kinds of row by (module, offset); any other kind is left out. The pointers
// go into the contiguous PatchRows() storage, so a caller may step to the neighbouring row.
std::map<Key, const PatchRow*> RowsByOffset() {
    std::map<Key, const PatchRow*> rows;
    for (const PatchRow& row : PatchRows())
        if (row.kind == PatchKind::RetargetToBridge || row.kind == PatchKind::NewCallToBridge)
            rows[{row.module, row.offset}] = &row;
    return rows;
}

// The expected new calls are the inbound sites flagged newCall plus every redirect, so a redirect
// always counts as a new call into its bridge.
TEST(PatchBridgeSites, EveryNewCallABridgeExpectsIsOpenedHere) {
    const auto rows = RowsByOffset();
    std::set<Key> expected;
    for (const auto& inbound : bridges::kInboundRows)
        for (int i = 0; i < inbound.siteCount; ++i)
            if (inbound.sites[i].newCall)
                expected.insert({ModuleNamed(inbound.sites[i].module), inbound.sites[i].offset});
    for (const auto& redirect : bridges::kRedirectRows) {
        const Key key{ModuleNamed(redirect.module), redirect.offset};
        expected.insert(key);
        auto it = rows.find(key);
        // ASSERT rather than EXPECT, because the lines that follow dereference the iterator.
        ASSERT_NE(it, rows.end()) << redirect.module << std::hex << " +0x" << redirect.offset;
        EXPECT_EQ(it->second->target, redirect.bridge);
        // The bytes after the call that the redirect replaces are a no-operation fill of its size.
        const PatchRow* next = it->second + 1;
        // Steps to the row stored directly after the redirect's row in PatchRows order; the offset
        // check puts it right after the four rel32 bytes, e.g. redirect +0x100 gives a fill at
        // +0x104 of `fill` bytes.
        EXPECT_EQ(next->kind, PatchKind::NopFill);
        EXPECT_EQ(next->offset, redirect.offset + 4);
        EXPECT_EQ(next->size, redirect.fill);
    }
    std::set<Key> present;
    for (const auto& [key, row] : rows)
        if (row->kind == PatchKind::NewCallToBridge) present.insert(key);
    // Set equality catches both a new call that no bridge expects and an expected one that the
    // table never opens.
    EXPECT_EQ(present, expected);
}

TEST(PatchBridgeSites, BridgesSwitchedOnAreReachedFromEachOfTheirSites) {
    const auto rows = RowsByOffset();
    std::set<const void*> liveBridges;
    for (const LiveSite& site : kLiveSites) {
        liveBridges.insert(site.bridge);
        auto it = rows.find({ModuleNamed(site.module), site.offset});
        ASSERT_NE(it, rows.end()) << site.module << std::hex << " +0x" << site.offset;
        EXPECT_EQ(it->second->target, site.bridge) << site.module << std::hex << " +0x" << site.offset;
        // The row's kind must follow the site's flag: newCall sites need NewCallToBridge, and the
        // others need RetargetToBridge.
        EXPECT_EQ(it->second->kind, site.newCall ? PatchKind::NewCallToBridge : PatchKind::RetargetToBridge);
    }
    // Redirect bridges are live as well, even though no inbound site lists them.
    for (const auto& redirect : bridges::kRedirectRows) liveBridges.insert(redirect.bridge);
    for (const auto& [key, row] : rows) {
        // A null target is a bridge not built yet; it is not checked here.
        if (!row->target) continue;
        EXPECT_TRUE(liveBridges.count(row->target))
            << "module " << key.first << std::hex << " +0x" << key.second << " points at no live bridge";
    }
}

}   // namespace
}   // namespace mrvn
