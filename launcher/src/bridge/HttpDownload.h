#pragma once
// HTTP GET into a file, streamed (the body never sits in memory whole), and
// of a small remote document into memory. Both follow redirects the same way
// and take a body as whole only when its end can be told from a cut.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "launcher/src/config/AppConfig.h"

namespace mrvn::launcher {

struct DownloadResult {
    bool ok = false;
    long status = 0;   // the final HTTP status, 0 when none arrived
    std::uintmax_t size = 0;
    std::string error;   // set when !ok, in words for the player
};

// Fetches `url` (TLS verified, redirects followed) into `target`, which must
// not exist yet. On any failure the partial file is removed. `cancel` aborts
// a running transfer; one slower than `floor` for its whole window fails.
DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& target,
                              const std::atomic<bool>& cancel, const DownloadFloor& floor = {});

// The player's words for an HTTP status that is not a success.
std::string StatusInWords(long status);

struct DocumentResult {
    DownloadResult transfer;
    std::string body;   // set when transfer.ok
};

// Fetches `url` as DownloadToFile does, into memory; a body larger than
// `maxSize` is a failure.
DocumentResult FetchDocument(const std::string& url, std::uintmax_t maxSize, const std::atomic<bool>& cancel,
                             const DownloadFloor& floor = {});

}   // namespace mrvn::launcher
