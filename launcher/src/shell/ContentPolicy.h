#pragma once
// The content security policy sent with every page file: scripts and styles
// only from the program's own scheme, connections only to the configured
// remote files.

#include <string>

#include "launcher/src/config/AppConfig.h"

namespace mrvn::launcher {

std::string ContentSecurityPolicy(const RemoteLocations& remotes);

// The script that hands the remote locations to the page before it runs.
std::string PageConfigScript(const RemoteLocations& remotes);

}  // namespace mrvn::launcher
