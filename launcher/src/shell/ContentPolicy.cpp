#include "launcher/src/shell/ContentPolicy.h"

#include <nlohmann/json.hpp>

namespace mrvn::launcher {

// The page reaches nothing remote itself: the manifest and the links list
// come through the bridge.
std::string ContentSecurityPolicy() {
    return "default-src 'none'; script-src mrvn:; style-src mrvn:; img-src mrvn: data:; "
           "font-src mrvn: data:; connect-src 'none'; frame-src 'none'; object-src 'none'; "
           "base-uri 'none'; form-action 'none'";
}

std::string PageConfigScript(const RemoteLocations& remotes, const std::string& notice) {
    const nlohmann::json config = {
        {"release", remotes.release}, {"manifest", remotes.manifest}, {"links", remotes.links}, {"notice", notice}};
    return "window.__MRVN_CONFIG__ = Object.freeze(" +
           config.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");";
}

}   // namespace mrvn::launcher
