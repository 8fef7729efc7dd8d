#pragma once
// A small HTTP server on 127.0.0.1 for the download tests. Each path answers
// with a status and a body, or with a generated body of a given size that is
// never held in memory whole, or with a body cut short or trickled; the body's end is
// told by its length, by chunks, or only by the closed connection.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mrvn::launcher::testing {

enum class Framing { Length, Chunked, ConnectionClose };

struct TestResponse {
    int status = 200;
    std::string body;
    // When non-zero, the body is `generatedSize` bytes of GeneratedByte(i).
    std::uint64_t generatedSize = 0;
    // When set, only half of the body is sent before the connection closes
    // (with a length that announces all of it, or before the last chunk).
    bool cutShort = false;
    std::string location;   // for redirects
    Framing framing = Framing::Length;
    // When non-zero, the body goes out one byte at a time at this rate.
    int trickleBytesPerSecond = 0;
};

// A generated body begins as a game archive does, so it may be stored as one.
inline char GeneratedByte(std::uint64_t i) { return i < 4 ? "MPQ\x1A"[i] : char((i * 131 + (i >> 12)) & 0xFF); }

class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();

    void Serve(const std::string& path, TestResponse response);
    std::string Url(const std::string& path) const;
    std::vector<std::string> RequestedPaths();

private:
    void Loop();
    void Answer(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, TestResponse> routes_;
    std::vector<std::string> requested_;
    std::thread thread_;
};

}   // namespace mrvn::launcher::testing
