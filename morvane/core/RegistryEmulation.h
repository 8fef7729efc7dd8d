// The host keeps its options in the system registry through four routines of
// its Storm module. The main patch table retargets the host's calls of those
// routines to four hooks (morvane/top/RegistryHooks.h), which answer through
// the functions here: from gSettings instead of the registry, writing the
// settings file after every change. The routines' key and flags arguments are
// ignored, so the hooks do not pass them on; each answer is the host's 32-bit
// boolean as a bool.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace mrvn {

// The key-map form of a host value name: lower case, then every blank and
// full stop made an underscore ("Master Volume" -> "master_volume").
std::string NormaliseSettingName(std::string_view name);

// Reads of a name that is not a key leave the output alone and still report
// success, so the host keeps what it placed there. A null name or output is
// answered with false. A text that does not fit the buffer with its terminator
// is refused (false, buffer untouched), as the registry itself refuses one.
// Reads tell the settings file that the host now holds the value (allocating
// nothing).
bool RegistryLoadString(const char* valueName, char* buffer, uint32_t bufferSize);
bool RegistryLoadValue(const char* valueName, uint32_t* result);

// Writes store the value as it is (limits apply at the next load) and save
// the file. A null name, or a null text, is answered with false. After a
// settings file held at the start was read again, the host's write of a
// default it was handed while the file was held is no change
// (IsHostEchoOfHeldDefault): nothing is stored or saved.
bool RegistrySaveString(const char* valueName, const char* text);
bool RegistrySaveValue(const char* valueName, uint32_t value);

}   // namespace mrvn
