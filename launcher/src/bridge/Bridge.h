#pragma once
// The page's native operations. A request is a JSON text
//   {"id": <number or text>, "op": "<operation>", "args": {...}}
// and every request gets exactly one reply
//   {"id": ..., "ok": true, "value": ...}  or  {"id": ..., "ok": false, "error": "..."}.
// A failure may carry "code": "not-the-file" (a downloaded body that cannot
// be the file it was to replace; "storeDownloads" then replaced none of its
// files) or "stopped" (a started program that ended
// with an error while it was watched).
// File and network work runs on worker threads; replies may come from them.
// A request larger than kMaxRequestSize or nested deeper than
// kMaxRequestDepth is refused before it is parsed.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "launcher/src/bridge/Desktop.h"
#include "launcher/src/bridge/HttpScope.h"
#include "launcher/src/bridge/PathScope.h"
#include "launcher/src/config/AppConfig.h"

namespace mrvn::launcher {

// Only the embedded page may use the bridge.
inline constexpr std::string_view kPageOrigin = "mrvn://app";
bool IsPageAddress(std::string_view uri);

// The largest text file the page reads or writes (its settings files are a
// few kilobytes), and the largest remote document (the manifest or the links
// list, each a few hundred bytes).
inline constexpr std::uintmax_t kMaxTextFile = 1u << 20;
inline constexpr std::uintmax_t kMaxDocument = 64u << 10;

// The page's requests nest three levels deep and carry at most one settings
// file; the JSON library copies and prints values recursively. A request that
// could only carry an oversized file is refused unread.
inline constexpr std::size_t kMaxRequestSize = kMaxTextFile + (64u << 10);
inline constexpr int kMaxRequestDepth = 32;
// The longest line the page may write to the launcher's output.
inline constexpr std::size_t kMaxLogLine = 2000;

class Bridge {
public:
    using Reply = std::function<void(std::string)>;

    Bridge(const AppConfig& config, Desktop& desktop);
    ~Bridge();   // stops running downloads and waits for the workers
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // `pageUri` is the address of the page that sent the request.
    void Handle(std::string_view pageUri, std::string_view request, Reply reply);

private:
    class Call;
    void Dispatch(const std::shared_ptr<Call>& call);
    void RunInBackground(std::function<void()> work);

    void HttpGet(const std::shared_ptr<Call>& call);
    void GetDocument(const std::shared_ptr<Call>& call);
    void StoreDownloads(const std::shared_ptr<Call>& call);
    void DiscardDownloads(const std::shared_ptr<Call>& call);
    void RunCommand(const std::shared_ptr<Call>& call);
    void WatchCommand(const std::shared_ptr<Call>& call);
    static void AnswerWatch(Call& call, const std::optional<std::string>& failure);

    std::filesystem::path NewTempPath(std::string_view kind);
    // The resolved path of argument "path" when it names one of `allowed`
    // directly in the program's folder.
    std::filesystem::path WritableTarget(const nlohmann::json& args, const std::vector<std::string>& allowed) const;
    // Argument "path" resolved inside the program's folder, or a refusal that
    // says why not.
    std::filesystem::path Resolve(const nlohmann::json& args) const;

    const AppConfig config_;
    Desktop& desktop_;
    const PathScope paths_;
    const HttpScope http_;

    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> counter_{0};
    std::mutex mutex_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
    // Downloaded bodies waiting for the page to store them, by token.
    std::map<std::string, std::filesystem::path> bodies_;
    // Started programs still watched, or whose outcome the page has not yet
    // asked for, by token.
    struct Watch {
        bool done = false;
        std::optional<std::string> failure;
        std::vector<std::shared_ptr<Call>> waiting;
    };
    std::map<std::string, std::shared_ptr<Watch>> watches_;
};

}   // namespace mrvn::launcher
