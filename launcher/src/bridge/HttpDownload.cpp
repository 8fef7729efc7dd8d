/*
 * Downloads one address with libcurl, either into a newly created file or into a capped in-memory
 * text, through one shared Transfer routine that sets the protocol, redirect, certificate and
 * speed-floor options. A Sink carries the destination, cap and failure flags into the write
 * callback, and the progress callback polls the caller's cancel flag so another thread can stop a
 * transfer. Transfer logs curl's own text and turns curl codes, HTTP statuses and bodies of
 * unknown end into words for the player. DownloadToFile removes its file on any failure, and
 * FetchDocument clears the text.
 */
#include "launcher/src/bridge/HttpDownload.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "launcher/src/bridge/Report.h"

namespace mrvn::launcher {
namespace {

// Where a body goes: a file descriptor or a text, with an optional cap.
struct Sink {
    int fd = -1;
    std::string* text = nullptr;
    std::uintmax_t maxSize = 0;   // 0: no cap
    // Bytes accepted so far; compared with maxSize before each chunk and returned as the
    // download's size.
    std::uintmax_t written = 0;
    // Marks a local write failure, so Transfer can tell a disk problem from a network one.
    bool failed = false;
    bool tooLarge = false;
};

// Returning anything other than one * count aborts curl's transfer. The cap is checked before
// writing, so with maxSize 100 and 80 already written, a 30-byte chunk is refused whole and none
// of it lands.
size_t WriteBody(char* data, size_t one, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t total = one * count;
    if (sink->maxSize && sink->written + total > sink->maxSize) {
        sink->tooLarge = true;
        return 0;   // makes curl stop with a write error
    }
    if (sink->text) {
        sink->text->append(data, total);
    } else {
        // write may take only part of the chunk, so the loop carries on from where it stopped; a
        // result of zero or less fails the chunk.
        size_t done = 0;
        while (done < total) {
            const ssize_t n = ::write(sink->fd, data + done, total - done);
            if (n <= 0) {
                sink->failed = true;
                return 0;
            }
            done += size_t(n);
        }
    }
    sink->written += total;
    return total;
}

// curl calls this during the transfer; a nonzero return aborts it, which is how setting the cancel
// flag stops a download.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct CurlInit {
    CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Over HTTP/1 a body without a declared length and not chunked ends where
// the connection closes, so a cut connection looks like a whole file. Such a
// body is not taken. (HTTP/2 and later frame the end of every body.)
bool BodyEndIsKnown(CURL* h) {
    long version = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &version);
    // HTTP/2 and HTTP/3 rank above CURL_HTTP_VERSION_2_0, so both pass here.
    if (version >= CURL_HTTP_VERSION_2_0) return true;
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // curl reports -1 when the response declared no length.
    if (length >= 0) return true;
    curl_header* encoding = nullptr;
    // Index 0 with request -1 reads the header of the last response, the one after any redirects.
    if (curl_easy_header(h, "Transfer-Encoding", 0, CURLH_HEADER, -1, &encoding) != CURLHE_OK || !encoding)
        return false;
    // curl reports a chunked body that stops before its last chunk as an error.
    std::string value = encoding->value;
    // Header values compare without case, so "Chunked" must match too.
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value.find("chunked") != std::string::npos;
}

constexpr const char* kDiskFailure = "the file could not be written to the disk (is it full?)";

// A whole number of kilobytes is shown as such: 2048 gives "2 kB", 1500 gives "1500 bytes".
std::string Rate(long bytesPerSecond) {
    return bytesPerSecond % 1024 == 0 ? std::to_string(bytesPerSecond / 1024) + " kB"
                                      : std::to_string(bytesPerSecond) + " bytes";
}

// curl's words are for developers (they go to the output); the player gets these.
std::string FailureInWords(CURLcode code, const DownloadFloor& floor) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST: return "the server's name could not be found (is the computer online?)";
        case CURLE_COULDNT_CONNECT: return "the server could not be reached";
        case CURLE_OPERATION_TIMEDOUT:
            return "the download was too slow (less than " + Rate(floor.bytesPerSecond) + " a second for " +
                   std::to_string(floor.seconds) + " seconds)";
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR: return "the connection broke before the whole file arrived";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR: return "the server's secure connection could not be verified";
        case CURLE_TOO_MANY_REDIRECTS: return "the server sent the download round in circles (too many redirects)";
        // A redirect to a file: or ftp: address, or from https down to http.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "the server sent the download on to an address the launcher does not download from; please tell "
                   "the pack's makers";
        default: return "the download failed; check the connection and try again";
    }
}

}   // namespace

// What a status that is not a success means to the player, and what to do;
// the number stays in brackets for the pack's makers.
std::string StatusInWords(long status) {
    const std::string number = " (error " + std::to_string(status) + ")";
    // This text already names the number, so the bracketed suffix is left off.
    if (status == 404) return "the server answered with error 404 (not found)";
    if (status == 401 || status == 403)
        return "the server refused to give the file" + number + "; if it keeps refusing, please tell the pack's makers";
    if (status == 407)
        return "a proxy on this network asks for a login" + number + "; log in to the proxy, or use another network";
    if (status == 429)
        return "the server is busy with too many downloads" + number + "; wait a few minutes, then press Play";
    if (status >= 500 && status <= 599)
        return "the server has a problem of its own" + number +
               "; try again later, and if it lasts, please tell the pack's makers";
    // Any other status, such as 418, gets only its number.
    return "the server answered with error " + std::to_string(status);
}

namespace {

DownloadResult Transfer(const std::string& url, Sink& sink, const std::atomic<bool>& cancel,
                        const DownloadFloor& floor) {
    // A function-local static, so curl_global_init runs once, on the first transfer, and C++
    // guards that first run across threads.
    static CurlInit init;
    DownloadResult result;
    // The handle is freed by curl_easy_cleanup on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        LogDetail(std::string("download of ") + url + ": " + curl_easy_strerror(CURLE_FAILED_INIT));
        result.error = FailureInWords(CURLE_FAILED_INIT, floor);
        return result;
    }
    // Zero-filled so that an empty first byte means curl gave no text, and the log falls back to
    // curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    // A prefix test: rfind starting at position 0 matches only at the start.
    const bool secure = url.rfind("https:", 0) == 0;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Addresses with any other scheme fail with CURLE_UNSUPPORTED_PROTOCOL.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never let a redirect turn an https download into a plain one.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, as transfers run on worker threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stays under the floor for its whole window is given up,
    // whether it stalls or trickles.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, floor.bytesPerSecond));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, floor.seconds));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "mrvn-emberfall-launcher/1.1.2");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Lets curl refuse early when the server declares a larger length; WriteBody covers bodies
    // without one.
    if (sink.maxSize) curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.maxSize));
    // Enables the progress callback; without it the cancel flag would never be read.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Progress);
    // curl takes the user pointer as non-const; Progress only loads the flag.
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    const CURLcode code = curl_easy_perform(h);
    // Read even after a failure; it stays 0 when no response arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);

    if (code != CURLE_OK) {
        LogDetail("download of " + url + ": " + (errorText[0] ? errorText : curl_easy_strerror(code)));
        // Cancel is checked first because it is the reason whatever code curl returned; then the
        // size cap, then the disk, then curl's code.
        result.error = cancel.load()                                      ? "cancelled"
                       : sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED ? "the file is too large"
                       : sink.failed                                      ? kDiskFailure
                                                                          : FailureInWords(code, floor);
    } else if (result.status < 200 || result.status > 299) {
        LogDetail("download of " + url + ": status " + std::to_string(result.status));
        result.error = StatusInWords(result.status);
    } else if (!BodyEndIsKnown(h)) {
        result.error = "the server closed the connection without giving the file's length; it may be incomplete";
    } else {
        result.ok = true;
        result.size = sink.written;
    }
    return result;
}

}   // namespace

DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& target,
                              const std::atomic<bool>& cancel, const DownloadFloor& floor) {
    Sink sink;
    // O_EXCL and O_NOFOLLOW make creation fail on any file or link already under that name instead
    // of writing through it.
    sink.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (sink.fd < 0) {
        const int error = errno;
        LogDetail("cannot create " + target.string() + ": " + std::strerror(error));
        DownloadResult result;
        result.error = FolderWriteFailure(error);
        return result;
    }
    DownloadResult result = Transfer(url, sink, cancel, floor);
    // close can report a write error the file system deferred, so a body counts only when it
    // closes cleanly.
    const bool closed = ::close(sink.fd) == 0;
    if (!closed) LogDetail("cannot close " + target.string() + ": " + std::strerror(errno));
    if (result.ok && !closed) {
        result.ok = false;
        result.error = kDiskFailure;
    }
    if (!result.ok) {
        std::error_code ec;
        // The error_code form keeps a failing removal from throwing.
        std::filesystem::remove(target, ec);
    }
    return result;
}

DocumentResult FetchDocument(const std::string& url, std::uintmax_t maxSize, const std::atomic<bool>& cancel,
                             const DownloadFloor& floor) {
    DocumentResult result;
    Sink sink;
    sink.text = &result.body;
    sink.maxSize = maxSize;
    result.transfer = Transfer(url, sink, cancel, floor);
    // Cleared so a caller never sees part of a failed document.
    if (!result.transfer.ok) result.body.clear();
    return result;
}

}   // namespace mrvn::launcher
