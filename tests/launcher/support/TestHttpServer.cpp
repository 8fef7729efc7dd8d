#include "tests/launcher/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace mrvn::launcher::testing {
namespace {

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL turns a peer that has already
// closed into an error return instead of SIGPIPE.
bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}   // namespace

TestHttpServer::TestHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Loop(); });
}

TestHttpServer::~TestHttpServer() {
    // stop_ is set before join so that Loop exits within one 50 ms poll, and a trickled or
    // generated body stops between writes.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void TestHttpServer::Serve(const std::string& path, TestResponse response) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(response);
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::RequestedPaths() {
    std::lock_guard lock(mutex_);
    return requested_;
}

void TestHttpServer::Loop() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Answer(client);
        ::close(client);
    }
}

void TestHttpServer::Answer(int client) {
    std::string request;
    char buffer[4096];
    // Only the request head is read; a connection closed before the blank line gets no reply.
    while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, size_t(n));
    }
    const auto firstSpace = request.find(' ');
    const auto secondSpace = request.find(' ', firstSpace + 1);
    // For "GET /a.bin HTTP/1.1" the spaces sit at 3 and 10, giving "/a.bin"; a query string stays
    // part of the path.
    const std::string path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);

    TestResponse response;
    {
        std::lock_guard lock(mutex_);
        // Every request is logged, whether or not a route matches it.
        requested_.push_back(path);
        auto it = routes_.find(path);
        response = it != routes_.end() ? it->second : TestResponse{404, "not found"};
    }
    // Content-Length announces this full size even when cutShort later sends only half of it.
    const std::uint64_t size = response.generatedSize ? response.generatedSize : response.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nConnection: close\r\n";
    if (response.framing == Framing::Length) head += "Content-Length: " + std::to_string(size) + "\r\n";
    if (response.framing == Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
    if (!response.location.empty()) head += "Location: " + response.location + "\r\n";
    head += "\r\n";
    if (!SendAll(client, head.data(), head.size())) return;
    const bool chunked = response.framing == Framing::Chunked;
    auto send = [&](const char* data, size_t n) {
        if (!chunked) return SendAll(client, data, n);
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%zx\r\n", n);
        return SendAll(client, line, size_t(length)) && SendAll(client, data, n) && SendAll(client, "\r\n", 2);
    };
    // Half rounds down: a 5-byte body sends 2 bytes.
    const std::uint64_t toSend = response.cutShort ? size / 2 : size;
    if (response.trickleBytesPerSecond > 0) {
        // At 1000 bytes per second the pause is 1000 microseconds; above a million bytes per
        // second it becomes zero.
        const auto pause = std::chrono::microseconds(1'000'000 / response.trickleBytesPerSecond);
        for (std::uint64_t sent = 0; sent < toSend && !stop_; ++sent) {
            const char byte = response.generatedSize ? GeneratedByte(sent) : response.body[size_t(sent)];
            if (!send(&byte, 1)) return;
            std::this_thread::sleep_for(pause);
        }
    } else if (!response.generatedSize) {
        if (toSend && !send(response.body.data(), size_t(toSend))) return;
    } else {
        // A reused 64 KiB buffer keeps a large generated body from ever being held whole.
        std::string chunk(1 << 16, '\0');
        for (std::uint64_t sent = 0; sent < toSend && !stop_;) {
            const size_t n = size_t(std::min<std::uint64_t>(chunk.size(), toSend - sent));
            for (size_t i = 0; i < n; ++i) chunk[i] = GeneratedByte(sent + i);
            if (!send(chunk.data(), n)) return;
            sent += n;
        }
    }
    // A cut-short chunked body gets no final zero chunk, so the client sees the connection close
    // mid-stream.
    if (chunked && !response.cutShort) SendAll(client, "0\r\n\r\n", 5);
}

}   // namespace mrvn::launcher::testing
