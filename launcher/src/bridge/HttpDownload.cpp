#include "launcher/src/bridge/HttpDownload.h"

#include <curl/curl.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace mrvn::launcher {
namespace {

struct Sink {
  int fd = -1;
  std::uintmax_t written = 0;
  bool failed = false;
};

size_t WriteBody(char* data, size_t one, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t total = one * count;
  size_t done = 0;
  while (done < total) {
    const ssize_t n = ::write(sink->fd, data + done, total - done);
    if (n <= 0) {
      sink->failed = true;
      return 0;  // makes curl stop with a write error
    }
    done += size_t(n);
  }
  sink->written += total;
  return total;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct CurlInit {
  CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& target,
                              const std::atomic<bool>& cancel) {
  static CurlInit init;
  DownloadResult result;
  Sink sink;
  sink.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (sink.fd < 0) {
    result.error = "cannot create " + target.filename().string();
    return result;
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  CURLcode code = CURLE_FAILED_INIT;
  char errorText[CURL_ERROR_SIZE] = {};
  if (curl) {
    CURL* h = curl.get();
    const bool secure = url.rfind("https:", 0) == 0;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never let a redirect turn an https download into a plain one.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stalls for a minute is given up.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "mrvn-emberfall-launcher/1.1.2");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  }

  const bool closed = ::close(sink.fd) == 0;
  if (code != CURLE_OK) {
    result.error = cancel.load() ? "cancelled"
                   : sink.failed ? "cannot write " + target.filename().string()
                   : errorText[0] ? errorText
                                  : curl_easy_strerror(code);
  } else if (result.status < 200 || result.status > 299) {
    result.error = "HTTP " + std::to_string(result.status);
  } else if (!closed) {
    result.error = "cannot write " + target.filename().string();
  } else {
    result.ok = true;
    result.size = sink.written;
    return result;
  }
  std::error_code ec;
  std::filesystem::remove(target, ec);
  return result;
}

}  // namespace mrvn::launcher
