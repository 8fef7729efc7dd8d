#include "launcher/src/shell/ContentPolicy.h"

#include <nlohmann/json.hpp>

#include "launcher/src/bridge/HttpScope.h"

namespace mrvn::launcher {
namespace {

// A location goes into the policy only in its normalised form and only when
// it cannot break the policy's syntax.
std::string PolicySource(const std::string& location) {
  auto normal = NormaliseWebAddress(location);
  if (!normal || normal->find_first_of(";,' \"") != std::string::npos) return {};
  return " " + *normal;
}

}  // namespace

std::string ContentSecurityPolicy(const RemoteLocations& remotes) {
  std::string connect = PolicySource(remotes.manifest) + PolicySource(remotes.links);
  if (connect.empty()) connect = " 'none'";
  return "default-src 'none'; script-src mrvn:; style-src mrvn:; img-src mrvn: data:; "
         "font-src mrvn: data:; connect-src" +
         connect + "; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
}

std::string PageConfigScript(const RemoteLocations& remotes) {
  const nlohmann::json config = {
      {"release", remotes.release}, {"manifest", remotes.manifest}, {"links", remotes.links}};
  return "window.__MRVN_CONFIG__ = Object.freeze(" + config.dump(-1, ' ', true) + ");";
}

}  // namespace mrvn::launcher
