/*
 * Keeps the fixed start-up order of the installers and runs it. Each slot pairs a name string with
 * an installer's address, and RunInstallers walks the 16 slots front to back, calling each address
 * that is set, so a slot's index is its place in the run.
 */
#include "morvane/top/InstallerSchedule.h"

#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/rules/GameDataOverrides.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/top/FunctionTableInstallers.h"

namespace mrvn {

// To add an installer: declare it in its own header and put its address into
// its slot here; the order is fixed.
std::array<InstallerSlot, 16> gInstallerSchedule{{
    {"InstallItemUseFunctions", &InstallItemUseFunctions},
    {"InstallSkillFunctions", &InstallSkillFunctions},
    {"InstallClientSkillStartFunctions", &InstallClientSkillStartFunctions},
    {"InstallSkillDescFunctions", &InstallSkillDescFunctions},
    {"InstallUnitEventCallbacks", &InstallUnitEventCallbacks},
    {"InstallObjectFunctions", &InstallObjectFunctions},
    {"InstallMonsterAiFunctions", &InstallMonsterAiFunctions},
    {"InstallServerMissileHitFunctions", &InstallServerMissileHitFunctions},
    {"InstallServerMissileDamageFunctions", &InstallServerMissileDamageFunctions},
    {"InstallClientMissileHitFunctions", &InstallClientMissileHitFunctions},
    {"InstallClientMissileDoFunctions", &InstallClientMissileDoFunctions},
    {"InstallShrineFunctions", &InstallShrineFunctions},
    {"InstallItemPropertyFunction", &InstallItemPropertyFunction},
    {"InstallGameDataOverrides", &InstallGameDataOverrides},
    {"InstallCustomPackets", &InstallCustomPackets},
    {"InstallPacketSlotHook", &InstallPacketSlotHook},
}};

// All 16 slots shown are set. InstallGameDataOverrides and InstallCustomPackets run between the
// item-property and packet-slot installers, so InstallPacketSlotHook makes the last call.
void RunInstallers() {
    for (const InstallerSlot& slot : gInstallerSchedule)
        if (slot.install) slot.install();
}

}   // namespace mrvn
