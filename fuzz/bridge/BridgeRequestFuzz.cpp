// The launcher bridge's request handling on arbitrary request bytes, as the
// page's own address sends them: every request gets exactly one reply, and
// that reply is a JSON object with "ok". The program's folder is a temporary
// one; the remote addresses are a closed local port.
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "launcher/src/bridge/Bridge.h"

namespace {

using mrvn::launcher::AppConfig;
using mrvn::launcher::Bridge;
using mrvn::launcher::Desktop;
using mrvn::launcher::MessageKind;

void Fail(const char* what, const std::string& reply) {
    std::fprintf(stderr, "bridge: %s: %s\n", what, reply.c_str());
    std::abort();
}

// Dialogs answer at once: a message closes, a folder pick is cancelled.
class AnsweringDesktop : public Desktop {
public:
    void ShowMessage(const std::string&, const std::string&, MessageKind, std::function<void()> closed) override {
        if (closed) closed();
    }
    void PickFolder(const std::string&, std::function<void(std::optional<std::string>)> chosen) override {
        if (chosen) chosen(std::nullopt);
    }
    std::optional<std::string> OpenInBrowser(const std::string&) override { return std::nullopt; }
};

AnsweringDesktop* gDesktop = nullptr;
Bridge* gBridge = nullptr;

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/mrvn-fuzz-bridge-XXXXXX";
    if (mkdtemp(folder) == nullptr) Fail("no temporary folder", "");
    std::ofstream(std::filesystem::path(folder) / "Morvane.json") << "{}";
    AppConfig config;
    config.programDir = folder;
    config.remotes = {"http://127.0.0.1:9/releases", "http://127.0.0.1:9/manifest.json",
                      "http://127.0.0.1:9/links.json"};
    gDesktop = new AnsweringDesktop;
    gBridge = new Bridge(config, *gDesktop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        int replies = 0;
        std::string last;
    };
    auto waiter = std::make_shared<Waiter>();
    gBridge->Handle("mrvn://app/index.html", std::string_view(reinterpret_cast<const char*>(data), size),
                    [waiter](std::string reply) {
                        std::lock_guard lock(waiter->mutex);
                        ++waiter->replies;
                        waiter->last = std::move(reply);
                        waiter->done.notify_all();
                    });
    std::unique_lock lock(waiter->mutex);
    // Network work fails at once on the closed port; a request left without
    // a reply is a finding (libFuzzer's -timeout reports it).
    waiter->done.wait(lock, [&] { return waiter->replies > 0; });
    const nlohmann::json reply = nlohmann::json::parse(waiter->last, nullptr, false);
    if (reply.is_discarded() || !reply.is_object() || !reply.contains("ok"))
        Fail("a reply without \"ok\"", waiter->last);
    return 0;
}
