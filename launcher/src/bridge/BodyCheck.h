#pragma once
// A downloaded body replaces a pack file only when it can be that file: a
// captive Wi-Fi portal or a misconfigured server answers every address with
// a success and a page of its own, and storing that would break a working
// install while the update reports success.

#include <filesystem>
#include <optional>
#include <string>

namespace mrvn::launcher {

// Why the body in `body` cannot be the pack file named `name`, in the
// player's words; nothing when it can. A name without a known kind passes.
std::optional<std::string> WhyBodyIsNotTheFile(const std::string& name, const std::filesystem::path& body);

}   // namespace mrvn::launcher
