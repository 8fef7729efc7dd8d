// The mod's messages reached as the host reaches them: server handlers
// through the host's handler table once the main patch table is applied,
// client handlers through the client's table once the installer has run, the
// path-target forward as the host's function table calls it; stacks balanced.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/rules/ItemRoutineForwards.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Each entry is 8 bytes with the handler word first, so the handler for id n sits at this offset
// plus 8·n; for 0x5C that is 0xFA078 + 0x2E0 = 0xFA358.
constexpr uint32_t kServerHandlerTable = 0xFA078;   // 8-byte entries, the handler first

// memcpy reads the four bytes without needing the address to be aligned; used on the host module
// and on the client's table.
uint32_t WordAt(uintptr_t address) {
    uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const void*>(address), 4);
    return value;
}

using MessagesEndToEnd = testing::WorldTest;

// Checks that each handler has a patch row of the own-function-pointer kind at its table slot,
// then applies only those rows and calls two of the entries the way the host does.
TEST_F(MessagesEndToEnd, TheServerHandlersSitInTheHostsTableAndRunFromIt) {
    struct Row {
        uint8_t id;
        const void* handler;
    };
    const Row expected[] = {
        {0x22, reinterpret_cast<const void*>(&MrvnEdge_HandleSplitStackRequest)},
        {0x2E, reinterpret_cast<const void*>(&MrvnEdge_HandleClientMsg2E)},
        {0x3B, reinterpret_cast<const void*>(&MrvnEdge_HandleSkillPointRequest)},
        {0x57, reinterpret_cast<const void*>(&MrvnEdge_HandleNpcInteractRequest)},
        {0x5C, reinterpret_cast<const void*>(&MrvnEdge_HandlePlayerOptionRequest)},
    };
    std::vector<PatchRow> rows;
    for (const Row& row : expected) {
        const uint32_t offset = kServerHandlerTable + 8u * row.id;
        bool found = false;
        // Every D2Game row at the slot is checked and collected, so more than one row there would
        // be applied more than once.
        for (const PatchRow& patch : PatchRows())
            if (patch.module == kD2Game && patch.offset == offset) {
                found = true;
                EXPECT_EQ(patch.kind, PatchKind::OwnFunctionPointer) << std::hex << offset;
                EXPECT_EQ(patch.target, row.handler) << std::hex << offset;
                rows.push_back(patch);
            }
        EXPECT_TRUE(found) << "no record at D2Game+0x" << std::hex << offset;
    }
    // The modules must be loaded before the table is applied, so that the slot addresses resolve
    // against a module base.
    ASSERT_EQ(LoadGameModules(), 1);
    // The table is built from the collected rows alone, so the checks below show that these rows
    // by themselves put the handlers in the host table.
    ASSERT_EQ(ApplyPatchTable(BuildPatchTable(rows)), 1);

    const uintptr_t game = reinterpret_cast<uintptr_t>(sim::ModuleBase("D2GAME.dll"));
    // HostWord gives the handler address as the 32-bit word the host table holds, which is what
    // the slot must now contain.
    for (const Row& row : expected)
        EXPECT_EQ(WordAt(game + kServerHandlerTable + 8u * row.id), HostWord(row.handler)) << int(row.id);

    // The host calls the entry of 0x5C with the game and player in registers,
    // the message and its size on the stack.
    Unit* player = world().AddPlayer("Alice");
    PlayerOptionRequest msg{};
    msg.id = kPlayerOptionRequestId;
    msg.kind = kPlayerOptionEquipmentLock;
    msg.value = 1;
    const uint32_t entry = WordAt(game + kServerHandlerTable + 8u * 0x5C);
    // Every register gets a distinct pattern so the calls below can show which ones the entry
    // preserves; ecx carries the game and edx the player.
    sim::Regs in{.eax = 0xEAEAEAEA,
                 .ecx = ToWord(world().game()),
                 .edx = ToWord(player),
                 .ebx = 0xB0B0B0B0,
                 .esi = 0x51515151,
                 .edi = 0xD1D1D1D1,
                 .ebp = 0xBEBEBEBE};
    const sim::CallOutcome out =
        sim::CallWithRegisters(reinterpret_cast<const void*>(entry), in, {ToWord(msg.bytes), sizeof msg}, 4);
    // Eight bytes removed means the entry pops both stack arguments, the message pointer and the
    // size, itself.
    EXPECT_EQ(out.bytesRemoved, 8);
    EXPECT_EQ(out.regs.eax, 0u);
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    // The lock being set shows the request ran all the way through to the player's data.
    EXPECT_EQ(PlayerDataOf(player)->equipmentLock, 1);

    // 0x2E is the host's own handler, reached with all four values.
    auto& host = MRVN_STAND_IN(world(), D2GAME_HandleClientPacket2E,
                               [](GameInstance*, Unit*, const uint8_t*, uint32_t) { return 7; });
    const uint8_t request2E[5] = {0x2E, 1, 2, 3, 4};
    const uint32_t entry2E = WordAt(game + kServerHandlerTable + 8u * 0x2E);
    const sim::CallOutcome out2E =
        sim::CallWithRegisters(reinterpret_cast<const void*>(entry2E), in, {ToWord(request2E), 5}, 4);
    EXPECT_EQ(out2E.bytesRemoved, 8);
    EXPECT_EQ(out2E.regs.eax, 7u);
    // One recorded call with game, player, message pointer and size 5 shows the entry forwarded
    // all four values unchanged.
    EXPECT_EQ(host.calls(), (std::vector<Words>{{ToWord(world().game()), ToWord(player), ToWord(request2E), 5}}));
}

TEST_F(MessagesEndToEnd, AClientHandlerRunsFromTheClientsTable) {
    Unit* player = world().AddPlayer("Alice");
    world().client().SetLocalPlayer(player);
    // The installer must run before the table is read, since the entry read below is the one it
    // writes.
    ASSERT_EQ(InstallCustomPackets(), 1);
    const uintptr_t table = BoundAddress(acc::D2CLIENT_PacketHandlerTable);
    // Client table entries are 12 bytes apart, and the handler is the first word of each entry.
    const uint32_t entry = WordAt(table + 12u * kPlayerSlotValueMsgId);

    PlayerSlotValueMsg msg{};
    msg.id = kPlayerSlotValueMsgId;
    msg.slot = 32;
    msg.value = 1;
    // The client handler takes the message pointer in ecx; the stack holds one unrelated word,
    // which it must leave in place, as bytesRemoved of 0 checks.
    sim::Regs in{.eax = 0xEAEAEAEA,
                 .ecx = ToWord(msg.bytes),
                 .edx = 0xDEDEDEDE,
                 .ebx = 0xB0B0B0B0,
                 .esi = 0x51515151,
                 .edi = 0xD1D1D1D1,
                 .ebp = 0xBEBEBEBE};
    const sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(entry), in, {0xAAAA}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(PlayerDataOf(player)->skillSlotFlags[32], 1);
}

TEST_F(MessagesEndToEnd, ThePathTargetForwardAsTheHostsFunctionTableCallsIt) {
    Unit* unit = world().AddMonster(7);
    auto& target = MRVN_STAND_IN(world(), D2COMMON_SetPathTargetPosition, [](Path*, int32_t, int32_t) {});
    auto& forward = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off78610, [](Unit*, int32_t, void*) { return 0; });
    const uint32_t first = 0x12345678;
    // Runs once with a nonzero first value and once with zero; both times three stack words are
    // popped and ebx and esi are kept.
    for (uint32_t firstValue : {first, 0u}) {
        world().ClearCalls();
        sim::Regs in{.ecx = firstValue, .edx = ToWord(unit), .ebx = 0xB0B0B0B0, .esi = 0x51515151};
        const sim::CallOutcome out = sim::CallWithRegisters(
            reinterpret_cast<const void*>(&MrvnEdge_SetPathTargetAndForward), in, {0x99, 300, 400}, 4);
        EXPECT_EQ(out.bytesRemoved, 12);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        if (firstValue != 0) {
            // With a nonzero first value, the unit's path gets target (300,400) and the forward
            // receives the unit, the first stack word and the ecx value, in that order.
            EXPECT_EQ(target.calls(), (std::vector<Words>{{ToWord(unit->path), 300, 400}}));
            EXPECT_EQ(forward.calls(), (std::vector<Words>{{ToWord(unit), 0x99, first}}));
        } else {
            // A zero first value skips both the target call and the forward.
            EXPECT_TRUE(target.calls().empty());
            EXPECT_TRUE(forward.calls().empty());
        }
    }
}

TEST_F(MessagesEndToEnd, TheItemRoutineGetsItemUnitAndGameInTheHostsOrder) {
    Unit* player = world().AddPlayer("Alice");
    Unit* item = world().AddItem("jav ");
    auto& routine = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD39B0, [](Unit*, Unit*, GameInstance*) { return 5; });
    // The helper takes (game, player, item), but the host routine must receive (item, player,
    // game); the routine's return value comes back unchanged.
    EXPECT_EQ(CallGameItemRoutineD39B0(world().game(), player, item), 5);
    EXPECT_EQ(routine.calls(), (std::vector<Words>{{ToWord(item), ToWord(player), ToWord(world().game())}}));
}

}   // namespace
}   // namespace mrvn
