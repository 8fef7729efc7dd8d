#pragma once
// Which addresses the page may download: everything below the release
// location, and the manifest file itself; and which remote documents it may
// read: the manifest and the links list, nothing else.

#include <optional>
#include <string>
#include <string_view>

namespace mrvn::launcher {

// The address in curl's normalised form (dot segments removed, no
// fragment), or nothing when it is not an absolute http or https address
// without credentials.
std::optional<std::string> NormaliseWebAddress(std::string_view url);

class HttpScope {
public:
    HttpScope(std::string_view releaseLocation, std::string_view manifestLocation, std::string_view linksLocation);

    // The normalised address to download when the request is allowed.
    std::optional<std::string> Allow(std::string_view url) const;

    // The normalised address when it is exactly the manifest or the links list.
    std::optional<std::string> AllowDocument(std::string_view url) const;

private:
    std::string releasePrefix_;   // empty when the location is not usable
    std::string manifest_;
    std::string links_;
};

}   // namespace mrvn::launcher
