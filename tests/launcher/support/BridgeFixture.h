#pragma once
// A bridge over a fresh temporary program folder, with a desktop that
// records what it was asked, and a way to wait for a reply.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "launcher/src/bridge/Bridge.h"

namespace mrvn::launcher::testing {

class RecordingDesktop : public Desktop {
public:
    struct Message {
        std::string title, text;
        MessageKind kind;
    };
    std::vector<Message> messages;
    std::vector<std::string> pickerStarts, opened;
    std::optional<std::string> folderChoice;
    // What the desktop says when no browser can be started; nothing: it can.
    std::optional<std::string> browserError;

    void ShowMessage(const std::string& title, const std::string& text, MessageKind kind,
                     std::function<void()> closed) override {
        messages.push_back({title, text, kind});
        closed();
    }
    void PickFolder(const std::string& start, std::function<void(std::optional<std::string>)> chosen) override {
        pickerStarts.push_back(start);
        chosen(folderChoice);
    }
    std::optional<std::string> OpenInBrowser(const std::string& url) override {
        opened.push_back(url);
        return browserError;
    }
};

inline std::filesystem::path MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mrvn-launcher-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return std::filesystem::canonical(pattern);
}

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

constexpr const char* kPage = "mrvn://app/index.html";

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder sits in a private folder of its own, so a test can
        // tell that nothing escaped next to it.
        root = MakeTempFolder();
        folder = root / "program";
        std::filesystem::create_directory(folder);
        config.programDir = folder;
        config.remotes = {"http://127.0.0.1:1/releases/latest", "http://127.0.0.1:1/mrvn-emberfall.json",
                          "http://127.0.0.1:1/links.json"};
    }
    void TearDown() override {
        bridge.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    Bridge& GetBridge() {
        if (!bridge) bridge = std::make_unique<Bridge>(config, desktop);
        return *bridge;
    }

    // Sends one request and returns its reply; fails the test when no reply
    // comes within the time limit.
    nlohmann::json Ask(const std::string& request, const std::string& page = kPage,
                       std::chrono::seconds limit = std::chrono::seconds(30)) {
        auto promise = std::make_shared<std::promise<std::string>>();
        auto future = promise->get_future();
        auto count = std::make_shared<std::atomic<int>>(0);
        GetBridge().Handle(page, request, [promise, count](std::string reply) {
            if (count->fetch_add(1) == 0) promise->set_value(std::move(reply));
        });
        if (future.wait_for(limit) != std::future_status::ready) {
            ADD_FAILURE() << "no reply to " << request;
            return nullptr;
        }
        return nlohmann::json::parse(future.get());
    }

    nlohmann::json AskJson(const nlohmann::json& request) { return Ask(request.dump()); }

    std::string InFolder(const std::string& name) const { return (folder / name).string(); }

    std::filesystem::path root;
    std::filesystem::path folder;
    AppConfig config;
    RecordingDesktop desktop;
    std::unique_ptr<Bridge> bridge;
};

}   // namespace mrvn::launcher::testing
