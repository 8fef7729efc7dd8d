/*
 * Decides which web addresses may be fetched by reducing each one to a single normalised text form
 * and comparing texts. NormaliseWebAddress refuses whitespace and control characters, then parses
 * with curl's URL API and accepts only http or https addresses without a user part, dropping any
 * fragment. The constructor normalises the three configured locations once. Allow and
 * AllowDocument then run each request through the same normalisation, so both sides of every
 * comparison come from one form.
 */
#include "launcher/src/bridge/HttpScope.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace mrvn::launcher {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}   // namespace

std::optional<std::string> NormaliseWebAddress(std::string_view url) {
    // The explicit length of 5 keeps the NUL inside the set; built from the bare literal, the set
    // would end at that NUL and check nothing.
    if (url.empty() || url.find_first_of(std::string_view("\0\r\n\t ", 5)) != std::string_view::npos)
        return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle) return std::nullopt;
    const std::string text(url);
    // With no flags, text that curl cannot parse as a complete URL is refused here.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;

    char* scheme = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return std::nullopt;
    const std::string s = Lower(scheme);
    curl_free(scheme);
    if (s != "http" && s != "https") return std::nullopt;

    // Credentials in an address are never part of a download location.
    char* user = nullptr;
    // A successful get means the address carries a user part, so it is refused whatever that part
    // holds.
    if (curl_url_get(handle.get(), CURLUPART_USER, &user, 0) == CURLUE_OK) {
        curl_free(user);
        return std::nullopt;
    }
    // Dropping the fragment lets "x#a" and "x" compare equal.
    curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);

    char* full = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &full, 0) != CURLUE_OK) return std::nullopt;
    std::string result(full);
    curl_free(full);
    return result;
}

HttpScope::HttpScope(std::string_view releaseLocation, std::string_view manifestLocation,
                     std::string_view linksLocation) {
    if (auto release = NormaliseWebAddress(releaseLocation)) {
        releasePrefix_ = *release;
        while (!releasePrefix_.empty() && releasePrefix_.back() == '/') releasePrefix_.pop_back();
        releasePrefix_ += '/';
    }
    // An unusable location becomes empty, and an empty value never equals a successful
    // normalisation.
    manifest_ = NormaliseWebAddress(manifestLocation).value_or("");
    links_ = NormaliseWebAddress(linksLocation).value_or("");
}

std::optional<std::string> HttpScope::AllowDocument(std::string_view url) const {
    auto normal = NormaliseWebAddress(url);
    if (!normal || normal->empty()) return std::nullopt;
    if (*normal == manifest_ || *normal == links_) return normal;
    return std::nullopt;
}

std::optional<std::string> HttpScope::Allow(std::string_view url) const {
    auto normal = NormaliseWebAddress(url);
    if (!normal) return std::nullopt;
    if (!manifest_.empty() && *normal == manifest_) return normal;
    // Equal length means the folder itself, which is refused; only something below it is allowed.
    if (releasePrefix_.empty() || normal->size() <= releasePrefix_.size() ||
        normal->compare(0, releasePrefix_.size(), releasePrefix_) != 0)
        return std::nullopt;
    // Encoded dots or separators could step out of the folder on the server.
    const std::string rest = Lower(normal->substr(releasePrefix_.size()));
    // Lowercasing first catches "%2E" as well as "%2e".
    if (rest.find("%2e") != std::string::npos || rest.find("%2f") != std::string::npos ||
        rest.find("%5c") != std::string::npos || rest.find('\\') != std::string::npos)
        return std::nullopt;
    return normal;
}

}   // namespace mrvn::launcher
