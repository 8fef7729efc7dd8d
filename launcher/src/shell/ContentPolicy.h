#pragma once
// The content security policy sent with every page file: scripts and styles
// only from the program's own scheme, no connections of the page's own.

#include <string>

#include "launcher/src/config/AppConfig.h"

namespace mrvn::launcher {

std::string ContentSecurityPolicy();

// The script that hands the remote locations, and a line about a remote
// configuration that could not be used, to the page before it runs.
std::string PageConfigScript(const RemoteLocations& remotes, const std::string& notice = "");

}   // namespace mrvn::launcher
