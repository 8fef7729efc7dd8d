#pragma once
// HTTP GET into a file, streamed: the body never sits in memory whole.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace mrvn::launcher {

struct DownloadResult {
  bool ok = false;
  long status = 0;       // the final HTTP status, 0 when none arrived
  std::uintmax_t size = 0;
  std::string error;     // set when !ok
};

// Fetches `url` (TLS verified, redirects followed) into `target`, which must
// not exist yet. On any failure the partial file is removed. `cancel` aborts
// a running transfer.
DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& target,
                              const std::atomic<bool>& cancel);

}  // namespace mrvn::launcher
