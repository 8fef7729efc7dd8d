// The fixed system version as the Windows build reports it: the real
// GetVersionExA's result with 5.1 build 2600 written over its answer, the
// platform id and the service-pack text as the system gave them. Prints
// "same" or "differs" per field against a direct call of the system.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "morvane/client/RealmAndVersionReports.h"

int main() {
    OSVERSIONINFOA system{};
    system.dwOSVersionInfoSize = sizeof system;
    const BOOL expected = GetVersionExA(&system);
    OSVERSIONINFOA reported{};
    reported.dwOSVersionInfoSize = sizeof reported;
    const int32_t result = mrvn::ReportFixedOsVersion(&reported);
    std::printf("result %s\n", result == expected ? "same" : "differs");
    std::printf("version %lu.%lu build %lu\n", static_cast<unsigned long>(reported.dwMajorVersion),
                static_cast<unsigned long>(reported.dwMinorVersion),
                static_cast<unsigned long>(reported.dwBuildNumber));
    std::printf("platform %s\n", reported.dwPlatformId == system.dwPlatformId ? "same" : "differs");
    std::printf("service pack %s\n", std::strcmp(reported.szCSDVersion, system.szCSDVersion) == 0 ? "same" : "differs");
    return 0;
}
