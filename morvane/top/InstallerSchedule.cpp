#include "morvane/top/InstallerSchedule.h"

#include "morvane/skills/MessageHandlers.h"

namespace mrvn {

// To add an installer: declare it in its own header and put its address into
// its slot here; the order is fixed.
std::array<InstallerSlot, 16> gInstallerSchedule{{
    {"InstallItemUseFunctions", nullptr},
    {"InstallSkillFunctions", nullptr},
    {"InstallClientSkillStartFunctions", nullptr},
    {"InstallSkillDescFunctions", nullptr},
    {"InstallUnitEventCallbacks", nullptr},
    {"InstallObjectFunctions", nullptr},
    {"InstallMonsterAiFunctions", nullptr},
    {"InstallServerMissileHitFunctions", nullptr},
    {"InstallServerMissileDamageFunctions", nullptr},
    {"InstallClientMissileHitFunctions", nullptr},
    {"InstallClientMissileDoFunctions", nullptr},
    {"InstallShrineFunctions", nullptr},
    {"InstallItemPropertyFunction", nullptr},
    {"InstallGameDataOverrides", nullptr},
    {"InstallCustomPackets", &InstallCustomPackets},
    {"InstallPacketSlotHook", nullptr},
}};

void RunInstallers() {
    for (const InstallerSlot& slot : gInstallerSchedule)
        if (slot.install) slot.install();
}

}   // namespace mrvn
