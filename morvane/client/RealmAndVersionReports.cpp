// The realm list entry and the fixed system version.
#include "morvane/client/RealmAndVersionReports.h"

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"

#include <algorithm>
#include <cstring>

#include "morvane/core/Settings.h"
#include "platform/Platform.h"

namespace mrvn {
namespace {

constexpr bool HasComma(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text == ',') return true;
    return false;
}
// The host splits the list at its commas: an address with one would split it.
static_assert(!HasComma(kDefaultRealmServerAddress), "the realm server's address must not hold a comma");

// Fields of the host's OSVERSIONINFOA.
constexpr size_t kMajorVersionAt = 4;
constexpr size_t kMinorVersionAt = 8;
constexpr size_t kBuildNumberAt = 12;
constexpr uint32_t kReportedMajor = 5;
constexpr uint32_t kReportedMinor = 1;
constexpr uint32_t kReportedBuild = 2600;

void WriteWord(void* record, size_t at, uint32_t value) {
    std::memcpy(static_cast<uint8_t*>(record) + at, &value, sizeof value);
}

}   // namespace

std::string RealmListText() { return std::string("1002,01,") + kDefaultRealmServerAddress + ",1,Morvane," + ","; }

uint32_t BuildRealmListEntry(char* buffer, uint32_t wantData, uint32_t* length) {
    std::string text = RealmListText();
    if (buffer != nullptr && wantData != 0) {
        // The host's buffer holds the length it was told + 3: exactly that is written.
        text += ",,";
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        std::replace(buffer, buffer + text.size(), ',', '\0');
    } else if (length != nullptr) {
        *length = static_cast<uint32_t>(text.size());
    }
    return 1;
}

// The host's call passes three values before the buffer that are not read.
uint32_t MRVN_STDCALL BuildRealmListEntry(uint32_t, uint32_t, uint32_t, char* buffer, uint32_t wantData,
                                          uint32_t* length) {
    return BuildRealmListEntry(buffer, wantData, length);
}

int32_t MRVN_STDCALL ReportFixedOsVersion(void* info) {
    const int32_t result = plat::GetVersionExA(info);
    if (result != 0 && info != nullptr) {
        WriteWord(info, kMajorVersionAt, kReportedMajor);
        WriteWord(info, kMinorVersionAt, kReportedMinor);
        WriteWord(info, kBuildNumberAt, kReportedBuild);
    }
    return result;
}

}   // namespace mrvn
