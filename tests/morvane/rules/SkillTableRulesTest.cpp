// The conventions every own function of the host's skill, missile and object
// tables shares: each table's type against the host's registers and stack,
// the ids accepted, the acted mark, the host's entry N against the table's
// entry N, and the redirect of skills 142 and 131 on its four tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/rules/SkillTableRules.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// ---- one stand-in per table type, called as the host calls the table -------------------

// Order-sensitive, so a value in the wrong place changes the result.
uint32_t Mix(std::initializer_list<uint32_t> values) {
    // Weights run 1, 3, 5 and so on, so Mix({a, b}) is a + 3b. Swapping two arguments or dropping
    // one changes the sum.
    uint32_t out = 0, weight = 1;
    for (uint32_t v : values) out += v * weight, weight += 2;
    return out;
}
// This holds the arguments of the server damage type, because that type returns nothing the test
// could check.
std::vector<uint32_t> gDamageCall;

// With the fastcall convention, the first two arguments arrive in ecx and edx and the rest come
// from the stack. The function removes those stack words itself.
int32_t MRVN_FASTCALL SkillStandIn(GameInstance* g, Unit* u, int32_t s, int32_t l) {
    return static_cast<int32_t>(Mix({HostWord(g), HostWord(u), uint32_t(s), uint32_t(l)}));
}
int32_t MRVN_FASTCALL ClientSkillStandIn(Unit* u, int32_t s, int32_t l) {
    return static_cast<int32_t>(Mix({HostWord(u), uint32_t(s), uint32_t(l)}));
}
int32_t MRVN_FASTCALL DescStandIn(Unit* u, uint32_t v, SkillRecord* r, int32_t l, void* a, void* b, void* c) {
    return static_cast<int32_t>(Mix({HostWord(u), v, HostWord(r), uint32_t(l), HostWord(a), HostWord(b), HostWord(c)}));
}
// The one-argument types read only ecx, so the edx value the test sets has to drop out of the
// result.
int32_t MRVN_FASTCALL MissileDoStandIn(Unit* m) { return static_cast<int32_t>(Mix({HostWord(m)})); }
int32_t MRVN_FASTCALL MissileHitClientStandIn(Unit* m, Unit* h) {
    return static_cast<int32_t>(Mix({HostWord(m), HostWord(h)}));
}
void MRVN_FASTCALL DamageStandIn(GameInstance* g, Unit* m, Unit* t, DamageRecord* d) {
    gDamageCall = {HostWord(g), HostWord(m), HostWord(t), HostWord(d)};
}
int32_t MRVN_FASTCALL MissileHitStandIn(GameInstance* g, Unit* m, Unit* t) {
    return static_cast<int32_t>(Mix({HostWord(g), HostWord(m), HostWord(t)}));
}
int32_t MRVN_FASTCALL OperateStandIn(ObjectOperateRecord* r, int32_t v) {
    return static_cast<int32_t>(Mix({HostWord(r), uint32_t(v)}));
}

// Each stand-in has the type of its tables' cells.
template <class Fn, class Cell>
constexpr bool kOfTable = std::is_same_v<Fn, std::remove_pointer_t<Cell>>;
static_assert(kOfTable<decltype(SkillStandIn), host_types::D2GAME_SkillDoFunctionTable>);
static_assert(kOfTable<decltype(SkillStandIn), host_types::D2GAME_SkillStartFunctionTable>);
static_assert(kOfTable<decltype(ClientSkillStandIn), host_types::D2CLIENT_ClientSkillFunctionTable>);
static_assert(kOfTable<decltype(ClientSkillStandIn), host_types::D2CLIENT_ClientSkillFunctionTable2>);
static_assert(kOfTable<decltype(DescStandIn), host_types::D2CLIENT_SkillDescDamageFunctionTable>);
static_assert(kOfTable<decltype(MissileDoStandIn), host_types::D2CLIENT_MissileFunctionTable>);
static_assert(kOfTable<decltype(MissileHitClientStandIn), host_types::D2CLIENT_MissileFunctionTable2>);
static_assert(kOfTable<decltype(DamageStandIn), host_types::D2GAME_MissileServerDamageFunctionTable>);
static_assert(kOfTable<decltype(MissileHitStandIn), host_types::D2GAME_MissileServerHitFunctionTable>);
static_assert(kOfTable<decltype(OperateStandIn), host_types::D2GAME_ObjectOperateFunctionTable>);

// Each table type must remove 4 bytes per stack word (2 words give 8 and 5 give 20) and return its
// result in eax. It must leave ebx, esi, edi and ebp as they were.
TEST(SkillTableTypes, EachTakesTheHostsRegistersAndStackAndRemovesItsValues) {
    struct Case {
        const char* table;
        const void* code;
        uint32_t ecx, edx;
        std::vector<uint32_t> stack;
        int32_t removed;
        bool result;   // false: the host reads no result
        uint32_t expected;
    };
    const uint32_t a = 0x1111, b = 0x2222;
    const std::vector<uint32_t> two = {0x33, 0x44}, five = {0x33, 0x44, 0x55, 0x66, 0x77};
    const Case cases[] = {
        {"server do", reinterpret_cast<const void*>(&SkillStandIn), a, b, two, 8, true, Mix({a, b, 0x33, 0x44})},
        {"server start", reinterpret_cast<const void*>(&SkillStandIn), a, b, two, 8, true, Mix({a, b, 0x33, 0x44})},
        {"client do", reinterpret_cast<const void*>(&ClientSkillStandIn), a, b, {0x33}, 4, true, Mix({a, b, 0x33})},
        {"client start", reinterpret_cast<const void*>(&ClientSkillStandIn), a, b, {0x33}, 4, true, Mix({a, b, 0x33})},
        {"skill-description damage", reinterpret_cast<const void*>(&DescStandIn), a, b, five, 20, true,
         Mix({a, b, 0x33, 0x44, 0x55, 0x66, 0x77})},
        {"client missile do", reinterpret_cast<const void*>(&MissileDoStandIn), a, b, {}, 0, true, Mix({a})},
        {"client missile hit", reinterpret_cast<const void*>(&MissileHitClientStandIn), a, b, {}, 0, true, Mix({a, b})},
        {"server missile damage", reinterpret_cast<const void*>(&DamageStandIn), a, b, two, 8, false, 0},
        {"server missile hit",
         reinterpret_cast<const void*>(&MissileHitStandIn),
         a,
         b,
         {0x33},
         4,
         true,
         Mix({a, b, 0x33})},
        {"object operate", reinterpret_cast<const void*>(&OperateStandIn), a, b, {}, 0, true, Mix({a, b})},
    };
    for (const Case& c : cases) {
        gDamageCall.clear();
        // Each register starts with its own pattern, and eax starts with one too. A clobbered
        // register or a result that was never written is then seen.
        const sim::Regs in{.eax = 0xEAEAEAEA,
                           .ecx = c.ecx,
                           .edx = c.edx,
                           .ebx = 0xB0B0B0B0,
                           .esi = 0x51515151,
                           .edi = 0xD1D1D1D1,
                           .ebp = 0xBEBEBEBE};
        const sim::CallOutcome out = sim::CallWithRegisters(c.code, in, c.stack, 4);
        EXPECT_EQ(out.bytesRemoved, c.removed) << c.table;
        if (c.result) {
            EXPECT_EQ(out.regs.eax, c.expected) << c.table;
        } else {
            EXPECT_EQ(gDamageCall, (std::vector<uint32_t>{a, b, 0x33, 0x44})) << c.table;
        }
        EXPECT_EQ(out.regs.ebx, in.ebx) << c.table;
        EXPECT_EQ(out.regs.esi, in.esi) << c.table;
        EXPECT_EQ(out.regs.edi, in.edi) << c.table;
        EXPECT_EQ(out.regs.ebp, in.ebp) << c.table;
    }
}

// ---- the table's entries at run time -------------------------------------------------------

std::vector<std::string> gRan;

// Each entry logs its number with the skill and level it got and returns N, so the result and the
// log both name the entry that ran.
template <int N>
int32_t MRVN_FASTCALL ServerEntry(GameInstance*, Unit*, int32_t skill, int32_t level) {
    gRan.push_back("server " + std::to_string(N) + " " + std::to_string(skill) + " " + std::to_string(level));
    return N;
}
template <int N>
int32_t MRVN_FASTCALL ClientEntry(Unit*, int32_t skill, int32_t level) {
    gRan.push_back("client " + std::to_string(N) + " " + std::to_string(skill) + " " + std::to_string(level));
    return N;
}
template <int N>
int32_t MRVN_FASTCALL OperateEntry(ObjectOperateRecord*, int32_t) {
    gRan.push_back("object " + std::to_string(N));
    return N;
}

class SkillTableRules : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gRan.clear();
    }
    // Writes a table entry as the host's loader would have (the tables are host data).
    template <class Fn>
    static void SetEntry(HostAccessor& table, uint32_t entry, Fn* function) {
        // The cell address is the table's bound address plus 4 per entry; entry 190 is at +760.
        // The page is made writable first because the table sits in host data.
        const uintptr_t at = BoundAddress(table) + 4 * entry;
        sim::SetPageProtection(reinterpret_cast<void*>(at), 4, plat::kPageReadWrite);
        const uint32_t word = HostWord(reinterpret_cast<const void*>(function));
        std::memcpy(reinterpret_cast<void*>(at), &word, 4);
    }
};

// The function passes itself as the entry to refuse. Entry 50 holds this function, so the inner
// call returns 0 without recursing and the result is 0 + 7.
int32_t MRVN_FASTCALL DispatchesToItself(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    gRan.push_back("self");
    return CallSkillDoTableEntry(50, &DispatchesToItself, game, caster, skill, level) + 7;
}

TEST_F(SkillTableRules, TheTablesEntryIsReadWhenCalledBelowTheBoundAndNeverItself) {
    GameInstance* game = world().game();
    Unit* caster = world().AddMonster(7);
    SetEntry(acc::D2GAME_SkillDoFunctionTable, 190, &ServerEntry<190>);
    SetEntry(acc::D2GAME_SkillDoFunctionTable, 191, &ServerEntry<191>);   // the last word before the next table
    SetEntry(acc::D2GAME_SkillDoFunctionTable, 50, &DispatchesToItself);
    SetEntry(acc::D2GAME_SkillDoFunctionTable, 60, static_cast<SkillFunction*>(nullptr));
    struct Case {
        uint32_t entry;
        int32_t result;
        std::vector<std::string> ran;
    };
    // Entries up to 190 run. Entry 191 returns 0 although it was set, because it is at the bound.
    // 0xFFFFFFFF is refused and the null entry 60 returns 0, and none of these run anything.
    const Case cases[] = {
        {190, 190, {"server 190 12 3"}},
        {191, 0, {}},
        {0xFFFFFFFF, 0, {}},
        {60, 0, {}},         // empty
        {50, 7, {"self"}},   // the entry it finds is its caller: refused, no recursion
    };
    for (const Case& c : cases) {
        gRan.clear();
        const int32_t result = c.entry == 50 ? DispatchesToItself(game, caster, 12, 3)
                                             : CallSkillDoTableEntry(c.entry, nullptr, game, caster, 12, 3);
        EXPECT_EQ(result, c.result) << c.entry;
        EXPECT_EQ(gRan, c.ran) << c.entry;
    }
    // The content at the time of the call: an entry changed afterwards is what runs.
    SetEntry(acc::D2GAME_SkillDoFunctionTable, 190, &ServerEntry<7>);
    gRan.clear();
    EXPECT_EQ(CallSkillDoTableEntry(190, nullptr, game, caster, 12, 3), 7);
}

TEST_F(SkillTableRules, TheHostsEntryIsItsAccessorNeverTheSlotItReplaced) {
    GameInstance* game = world().game();
    Unit* caster = world().AddMonster(7);
    // Any address will do, because the operate record is only passed on to the host's entry.
    ObjectOperateRecord* operate = reinterpret_cast<ObjectOperateRecord*>(world().AddMonster(8));   // any address
    std::vector<std::string> host;
    auto server = [&host](uint32_t n) {
        return [&host, n](GameInstance*, Unit*, int32_t s, int32_t l) {
            host.push_back("host " + std::to_string(n) + " " + std::to_string(s) + " " + std::to_string(l));
            return static_cast<int32_t>(1000 + n);
        };
    };
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry39, server(39));
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry47, server(47));
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry54, server(54));
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry56, server(56));
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry57, server(57));
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry113, server(113));
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry143, server(143));
    MRVN_STAND_IN(world(), D2CLIENT_Off415A0, [&host](Unit*, int32_t s, int32_t l) {
        host.push_back("host client 83 " + std::to_string(s) + " " + std::to_string(l));
        return 1083;
    });
    MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry4, [&host](ObjectOperateRecord*, int32_t) {
        host.push_back("host object 4");
        return 2004;
    });
    MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry15, [&host](ObjectOperateRecord*, int32_t) {
        host.push_back("host object 15");
        return 2015;
    });
    // Every slot already holds an own function, as after start-up.
    for (uint32_t n : {39u, 47u, 54u, 56u, 57u, 113u, 143u, 40u})
        SetEntry(acc::D2GAME_SkillDoFunctionTable, n, &ServerEntry<-1>);
    SetEntry(acc::D2CLIENT_ClientSkillFunctionTable, 83, &ClientEntry<-1>);
    SetEntry(acc::D2GAME_ObjectOperateFunctionTable, 4, &OperateEntry<-1>);
    SetEntry(acc::D2GAME_ObjectOperateFunctionTable, 15, &OperateEntry<-1>);

    // CallHostSkillDoEntry(n) calls the host's own entry n through its accessor and returns its
    // 1000 + n. The slot in the table is never used.
    for (uint32_t n : {39u, 47u, 54u, 56u, 57u, 113u, 143u}) {
        host.clear();
        EXPECT_EQ(CallHostSkillDoEntry(n, game, caster, 12, 3), static_cast<int32_t>(1000 + n)) << n;
        EXPECT_EQ(host, (std::vector<std::string>{"host " + std::to_string(n) + " 12 3"})) << n;
    }
    host.clear();
    EXPECT_EQ(CallHostClientSkillDoEntry(83, caster, 12, 3), 1083);
    EXPECT_EQ(CallHostObjectOperateEntry(4, operate, 0), 2004);
    EXPECT_EQ(CallHostObjectOperateEntry(15, operate, 0), 2015);
    EXPECT_EQ(host, (std::vector<std::string>{"host client 83 12 3", "host object 4", "host object 15"}));
    // Entries without an accessor answer 0 and call nothing.
    host.clear();
    // Entry 40 has a filled slot but no host accessor, so it answers 0. Client entry 84 and object
    // entry 5 also answer 0.
    EXPECT_EQ(CallHostSkillDoEntry(40, game, caster, 12, 3), 0);
    EXPECT_EQ(CallHostClientSkillDoEntry(84, caster, 12, 3), 0);
    EXPECT_EQ(CallHostObjectOperateEntry(5, operate, 0), 0);
    EXPECT_TRUE(host.empty());
    EXPECT_TRUE(gRan.empty());   // no slot ran
}

// ---- the redirect of skills 142 and 131 ------------------------------------------------------

TEST_F(SkillTableRules, TheRedirectOnItsFourTables) {
    GameInstance* game = world().game();
    Unit* caster = world().AddMonster(7);
    Unit* target = nullptr;
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [&target](Path*) { return target; });

    SetEntry(acc::D2GAME_SkillDoFunctionTable, 72, &ServerEntry<72>);
    SetEntry(acc::D2GAME_SkillDoFunctionTable, 69, &ServerEntry<69>);
    SetEntry(acc::D2GAME_SkillStartFunctionTable, 34, &ServerEntry<34>);
    SetEntry(acc::D2GAME_SkillStartFunctionTable, 33, &ServerEntry<33>);
    SetEntry(acc::D2CLIENT_ClientSkillFunctionTable, 40, &ClientEntry<40>);
    SetEntry(acc::D2CLIENT_ClientSkillFunctionTable, 38, &ClientEntry<38>);
    SetEntry(acc::D2CLIENT_ClientSkillFunctionTable2, 28, &ClientEntry<28>);
    SetEntry(acc::D2CLIENT_ClientSkillFunctionTable2, 26, &ClientEntry<26>);

    struct User {
        const char* name;
        std::function<int32_t(GameInstance*, int32_t)> call;
        int32_t for142, for131;
        bool refusesSpecialMonsters;
        const char* side;
    };
    // Each of the four callers runs its own table's entry for skill 142 or for skill 131: server
    // do uses 72/69, server start 34/33, client do 40/38 and client start 28/26. All but client
    // start refuse monster class 1105.
    const User users[] = {
        {"server do 168", [&](GameInstance* g, int32_t s) { return DoRedirect142Or131Skill(g, caster, s, 3); }, 72, 69,
         true, "server"},
        {"server start 70", [&](GameInstance* g, int32_t s) { return StartRedirect142Or131Skill(g, caster, s, 3); }, 34,
         33, true, "server"},
        {"client do 104", [&](GameInstance*, int32_t s) { return DoClientRedirect142Or131Skill(caster, s, 3); }, 40, 38,
         true, "client"},
        {"client start 55", [&](GameInstance*, int32_t s) { return StartClientRedirect142Or131Skill(caster, s, 3); },
         28, 26, false, "client"},
    };

    Unit* monster = world().AddMonster(1106);
    Unit* special = world().AddMonster(1105);
    Unit* ownerless = world().AddMonster(1106);
    // An owner id with owner type 0 is refused, while the same id with owner type 1 runs.
    ownerless->ownerId = 5, ownerless->ownerType = 0;
    Unit* owned = world().AddMonster(1106);
    owned->ownerId = 5, owned->ownerType = 1;
    enum Expect { Refused, RunsEntry };
    struct Case {
        const char* what;
        Unit* target;
        int32_t skill;
        Expect expect;
    };
    // The target comes from the caster's path target. A missing target, a skill other than 142 or
    // 131, or class 1105 (except on client start) gives 0 and runs nothing.
    const Case cases[] = {
        {"no target", nullptr, 142, Refused},
        {"owner id without owner type", ownerless, 142, Refused},
        {"owner id with owner type", owned, 131, RunsEntry},
        {"skill 142", monster, 142, RunsEntry},
        {"skill 131", monster, 131, RunsEntry},
        {"another skill", monster, 130, Refused},
        {"special monster", special, 142, Refused},   // but on the client's start side
    };
    for (const User& user : users)
        for (const Case& c : cases) {
            gRan.clear();
            target = c.target;
            const bool runs = c.expect == RunsEntry || (c.target == special && !user.refusesSpecialMonsters);
            // Any skill other than 142 picks the 131 entry. Skill 130 still runs nothing, because
            // it is refused before the entry is read.
            const int32_t entry = c.skill == 142 ? user.for142 : user.for131;
            EXPECT_EQ(user.call(game, c.skill), runs ? entry : 0) << user.name << ", " << c.what;
            const std::vector<std::string> ran =
                runs ? std::vector<std::string>{std::string(user.side) + " " + std::to_string(entry) + " " +
                                                std::to_string(c.skill) + " 3"}
                     : std::vector<std::string>{};
            EXPECT_EQ(gRan, ran) << user.name << ", " << c.what;
        }
    // The server's two refuse without a game.
    target = monster;
    gRan.clear();
    // A null game makes both server redirects return 0 even with a valid target. The client do
    // redirect returns 0 for a null caster.
    EXPECT_EQ(DoRedirect142Or131Skill(nullptr, caster, 142, 3), 0);
    EXPECT_EQ(StartRedirect142Or131Skill(nullptr, caster, 142, 3), 0);
    EXPECT_EQ(DoClientRedirect142Or131Skill(nullptr, 142, 3), 0);
    EXPECT_TRUE(gRan.empty());
}

// ---- ids and the acted mark ----------------------------------------------------------------

TEST_F(SkillTableRules, IdsAreAcceptedOnlyWithinTheHostsTables) {
    SkillRecord* skills = world().MakeSkillRecords(10);
    world().MakeMissileRecords(20);
    world().MakeStateRecords(30);
    struct Case {
        int32_t id;
        bool skill, missile, state;
    };
    // An id is accepted only in [0, count): 10 skills, 20 missiles and 30 states. So 10 is a
    // missile and a state but not a skill, and -1 is never accepted.
    const Case cases[] = {
        {-1, false, false, false}, {0, true, true, true},    {9, true, true, true},
        {10, false, true, true},   {20, false, false, true}, {30, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AcceptedSkillRecord(c.id) != nullptr, c.skill) << c.id;
        EXPECT_EQ(IsMissileId(c.id), c.missile) << c.id;
        EXPECT_EQ(IsStateId(c.id), c.state) << c.id;
        SkillRecord copy;
        // The 0xCC fill shows that a refused id leaves the destination untouched, while an
        // accepted id copies the whole record byte for byte.
        std::memset(&copy, 0xCC, sizeof copy);
        EXPECT_EQ(CopySkillRecord(c.id, &copy), c.skill) << c.id;
        if (c.skill) {
            EXPECT_EQ(std::memcmp(&copy, &skills[c.id], sizeof copy), 0) << c.id;
        } else {
            EXPECT_EQ(copy.bytes[0], 0xCC) << c.id;   // untouched
        }
    }
    // The record size is pinned at 572 bytes. A change to SkillRecord's layout fails this check.
    EXPECT_EQ(sizeof(SkillRecord), 572u);
    // A block without its arrays has no ids at all.
    world().tables()->skills = nullptr;
    world().tables()->states = nullptr;
    world().tables()->missiles = nullptr;
    EXPECT_EQ(AcceptedSkillRecord(0), nullptr);
    EXPECT_FALSE(IsMissileId(0));
    EXPECT_FALSE(IsStateId(0));
}

TEST_F(SkillTableRules, TheActedMarkIsOneBitOfTheFlagWord) {
    Unit* unit = world().AddMonster(7);
    // The acted mark is bit 0x40. Setting it twice keeps 0x80000044, and clearing it leaves the
    // other bits as they were.
    unit->flags = 0x80000004;
    MarkActed(unit);
    EXPECT_EQ(unit->flags, 0x80000044u);
    MarkActed(unit);
    EXPECT_EQ(unit->flags, 0x80000044u);
    ClearActed(unit);
    EXPECT_EQ(unit->flags, 0x80000004u);
    // A null unit is ignored by both calls.
    MarkActed(nullptr);
    ClearActed(nullptr);
}

}   // namespace
}   // namespace mrvn
