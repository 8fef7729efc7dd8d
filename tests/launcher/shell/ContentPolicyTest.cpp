// The page's content security policy and its configuration script.

#include <gtest/gtest.h>

#include "launcher/src/shell/ContentPolicy.h"

namespace mrvn::launcher {
namespace {

// The policy must deny by default, allow scripts only from the mrvn: scheme and allow no
// connections. It must contain no "http", no "unsafe" keyword and no wildcard.
TEST(ContentPolicy, ScriptsFromTheOwnSchemeAndNoConnections) {
    const std::string csp = ContentSecurityPolicy();
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(csp.find("script-src mrvn:;"), std::string::npos);
    EXPECT_NE(csp.find("connect-src 'none';"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("http"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("unsafe"), std::string::npos);
    EXPECT_EQ(csp.find('*'), std::string::npos);
}

TEST(ContentPolicy, TheConfigScriptCarriesTheLocationsAsData) {
    // The manifest holds a quote and a closing script tag; the quote is expected backslash-escaped
    // inside the JSON string.
    const std::string script = PageConfigScript({"https://x/r", "https://x/m\"</script>", "https://x/l"});
    // An rfind at position 0 is a starts-with test.
    EXPECT_EQ(script.rfind("window.__MRVN_CONFIG__ = Object.freeze({", 0), 0u);
    EXPECT_NE(script.find(R"("manifest":"https://x/m\"</script>")"), std::string::npos) << script;
}

}   // namespace
}   // namespace mrvn::launcher
