// The installers that write own functions into the host's function tables at
// start-up, and their entry lists. Each installer writes its rows in order,
// leaves the pending ones as the host has them and returns 1.
#pragma once
#include <span>

#include "morvane/binding/TableRows.h"

namespace mrvn {

int InstallItemUseFunctions();
int InstallSkillFunctions();
int InstallUnitEventCallbacks();
int InstallObjectFunctions();
int InstallMonsterAiFunctions();
int InstallClientSkillStartFunctions();
int InstallSkillDescFunctions();
int InstallServerMissileHitFunctions();
int InstallServerMissileDamageFunctions();
int InstallClientMissileHitFunctions();
int InstallClientMissileDoFunctions();
int InstallShrineFunctions();
int InstallItemPropertyFunction();
int InstallPacketSlotHook();

// Every installer's entry list, by installer name, in schedule order.
struct EntryList {
    const char* installer;
    std::span<const TableRow> rows;
};
std::span<const EntryList> FunctionTableEntryLists();

}   // namespace mrvn
