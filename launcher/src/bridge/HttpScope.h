#pragma once
// Which addresses the page may download: everything below the release
// location, and the manifest file itself.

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
  HttpScope(std::string_view releaseLocation, std::string_view manifestLocation);

  // The normalised address to fetch when the request is allowed.
  std::optional<std::string> Allow(std::string_view url) const;

 private:
  std::string releasePrefix_;  // empty when the location is not usable
  std::string manifest_;
};

}  // namespace mrvn::launcher
