#pragma once
// The content security policy sent with every page file: scripts and styles
// only from the program's own scheme, no connections of the page's own.

#include <string>

#include "launcher/src/config/AppConfig.h"

namespace mrvn::launcher {

std::string ContentSecurityPolicy();

// The script that hands the remote locations to the page before it runs.
std::string PageConfigScript(const RemoteLocations& remotes);

}   // namespace mrvn::launcher
