/*
 * Takes JSON requests from the launcher's page, checks their size, nesting, origin and shape, and
 * dispatches them by "op". Each request becomes a shared Call that sends at most one answer,
 * whether the answer comes at once, from a worker thread or from a desktop callback. Slow work
 * runs on workers kept in workers_. Downloads land in ".part" files whose names serve as tokens in
 * bodies_. storeDownloads claims those bodies, while discardDownloads or the destructor deletes
 * them. Started programs are kept in watches_ so that watchCommand can wait for their outcome.
 * mutex_ guards workers_, bodies_ and watches_. A Refusal thrown anywhere becomes a failure
 * carrying its text.
 */
#include "launcher/src/bridge/Bridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "launcher/src/bridge/BodyCheck.h"
#include "launcher/src/bridge/FileStore.h"
#include "launcher/src/bridge/HttpDownload.h"
#include "launcher/src/bridge/ProgramStart.h"
#include "launcher/src/bridge/Report.h"

namespace mrvn::launcher {

using nlohmann::json;

namespace {

// A request refused or failed, with a line fit for the player and, for the
// page to tell failures apart, an optional code.
struct Refusal : std::runtime_error {
    // The code defaults to empty, and Call::Fail then leaves "code" out of the answer.
    explicit Refusal(const std::string& text, std::string code = "")
        : std::runtime_error(text), code(std::move(code)) {}
    std::string code;
};

// Asking for number_integer also accepts an unsigned number, because nlohmann stores non-negative
// integers as unsigned. The result is a reference into args, valid while args lives.
const json& Arg(const json& args, const char* name, json::value_t type) {
    auto it = args.find(name);
    if (it == args.end()) throw Refusal(std::string("missing argument \"") + name + "\"");
    const bool matches = it->type() == type || (type == json::value_t::number_integer && it->is_number_integer());
    if (!matches) throw Refusal(std::string("argument \"") + name + "\" has the wrong type");
    return *it;
}

std::string TextArg(const json& args, const char* name) {
    return Arg(args, name, json::value_t::string).get<std::string>();
}

// Writes beside the target and renames, so a failed write never leaves a
// damaged file in place of the old one. The temporary name is created anew:
// something planted under it (a link to a file elsewhere) is not written
// through.
void WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes,
                         const std::filesystem::path& temp) {
    // Logs the system error for the developer. The player is told of a folder standing at the
    // target when there is one, otherwise of the write failure.
    auto fail = [&](int error) {
        LogDetail("cannot write " + target.string() + ": " + std::strerror(error));
        throw Refusal(FolderInTheWay(target).value_or(FolderWriteFailure(error)));
    };
    // O_EXCL fails when the temporary name already exists, and O_NOFOLLOW refuses a final link, so
    // only a file made here is written.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) fail(errno);
    int error = 0;
    // Loops over short writes. A write that returns 0 makes no progress, so it is treated as a
    // full disk to end the loop.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += std::size_t(n);
    }
    // A close error is kept only when the writes succeeded, so the first failure is the one
    // reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    std::error_code ec;
    // The target is replaced only after every byte is written and closed. Any failure removes the
    // temporary file and throws.
    if (error == 0) std::filesystem::rename(temp, target, ec);
    if (error != 0 || ec) {
        if (error == 0) error = ec.value();
        std::filesystem::remove(temp, ec);
        fail(error);
    }
}

std::string ReadTextFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw Refusal(file.filename().string() + " not found");
    if (std::filesystem::file_size(file, ec) > kMaxTextFile) throw Refusal(file.filename().string() + " is too large");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A failed read is reported. Stopping at the end of the file is not a failure.
    if (!in && !in.eof()) throw Refusal("cannot read " + file.filename().string());
    return text.str();
}

// Temporary files are named ".mrvn-<kind>-<pid>-<n>.part". Those of a
// launcher that is no longer running (it crashed mid-download) are removed.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
    std::error_code ec;
    // With an error code, a folder that cannot be listed yields no entries, so nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        unsigned long pid = 0;
        unsigned long long n = 0;
        char kind[16] = {};
        char tail[8] = {};
        // Example: ".mrvn-download-1234-7.part" yields kind "download", pid 1234, n 7 and tail
        // "part". Any name that does not give all four with the tail "part" and a non-zero pid is
        // left alone.
        if (std::sscanf(name.c_str(), ".mrvn-%15[a-z]-%lu-%llu.%7s", kind, &pid, &n, tail) != 4 ||
            std::string(tail) != "part" || pid == 0)
            continue;
        // A file of this process, or of a process whose /proc entry exists, belongs to a launcher
        // still running.
        if (pid == static_cast<unsigned long>(::getpid()) ||
            std::filesystem::exists("/proc/" + std::to_string(pid), ec))
            continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

// Whether arrays and objects nest deeper than `limit`, told from the text
// alone so that such a request is never built as a value.
bool NestsDeeperThan(std::string_view text, int limit) {
    // Counts brackets outside strings. A backslash in a string hides the next character, so an
    // escaped quote does not end the string. Example: with limit 2, "[[[" reaches depth 3 and
    // returns true at the third bracket.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The first bytes of a file, readable in a log line.
std::string Printable(const std::filesystem::path& file) {
    // Shows at most 24 bytes. Printable ASCII stands as is, except backslash and quote. Anything
    // else becomes \xHH, so 0x1A shows as "\x1A".
    std::ifstream in(file, std::ios::binary);
    char bytes[24] = {};
    in.read(bytes, sizeof bytes);
    std::string shown = "\"";
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            shown += char(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown + "\"";
}

// Why a store failed: a folder standing where a file goes is named.
std::string StoreFailure(int error, const std::vector<Replacement>& plan) {
    // The first target that has a folder in its way names the failure. Otherwise the error number
    // is described.
    for (const auto& r : plan)
        if (auto inTheWay = FolderInTheWay(r.target)) return *inTheWay;
    return FolderWriteFailure(error);
}

// A link of the pack's that the launcher does not open: a mail address or
// another scheme is the pack's to mend, not the player's.
std::string NotAWebAddress(const std::string& given) {
    // The scheme is the text before the first colon, when it is non-empty and made only of
    // letters, digits, '+', '-' and '.', compared lowercased. Example: "MailTo:a" gives "mailto".
    // A scheme longer than 16 characters gets the generic message.
    const auto colon = given.find(':');
    const bool schemed = colon != std::string::npos && colon > 0 &&
                         std::all_of(given.begin(), given.begin() + std::ptrdiff_t(colon), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                         });
    std::string scheme = schemed ? given.substr(0, colon) : "";
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "mailto")
        return "it is an e-mail address, which the launcher does not open; the link is the pack's to mend, so "
               "please tell the pack's makers";
    if (!scheme.empty() && scheme != "http" && scheme != "https" && scheme.size() <= 16)
        return "it begins with " + scheme +
               ": where a web address begins with http:// or https://; the link is the pack's to mend, so please "
               "tell the pack's makers";
    return "it is not a web address (http:// or https://); the link is the pack's to mend, so please tell the "
           "pack's makers";
}

// Any other text is refused rather than shown with a default kind.
MessageKind KindFrom(const std::string& kind) {
    if (kind == "error") return MessageKind::Error;
    if (kind == "warning") return MessageKind::Warning;
    if (kind == "info") return MessageKind::Info;
    throw Refusal("unknown message kind \"" + kind + "\"");
}

}   // namespace

// The origin must be followed by '/', so an address that merely begins with the same text, such as
// one with a longer host, is refused.
bool IsPageAddress(std::string_view uri) {
    return uri.size() > kPageOrigin.size() && uri.substr(0, kPageOrigin.size()) == kPageOrigin &&
           uri[kPageOrigin.size()] == '/';
}

// One request and its answer. It is shared because workers, desktop callbacks and watches_ may
// each hold it after Handle returns.
class Bridge::Call {
public:
    Call(json id, std::string op, json args, Reply reply)
        : id(std::move(id)), op(std::move(op)), args(std::move(args)), reply_(std::move(reply)) {}

    void Succeed(json value) { Send({{"id", id}, {"ok", true}, {"value", std::move(value)}}); }
    void Fail(const std::string& error, const std::string& code = "") {
        json message = {{"id", id}, {"ok", false}, {"error", error}};
        if (!code.empty()) message["code"] = code;
        Send(message);
    }

    // Fixed at construction, so threads may read them without the mutex.
    const json id;
    const std::string op;
    const json args;

private:
    void Send(const json& message) {
        // exchange returns the earlier flag, so only the first Succeed or Fail sends and any later
        // one is dropped.
        if (answered_.exchange(true)) return;
        // ensure_ascii keeps the text safe to embed in a script.
        reply_(message.dump(-1, ' ', true, json::error_handler_t::replace));
    }
    std::atomic<bool> answered_{false};
    Reply reply_;
};

// The page cannot send a request before construction ends, so the put-back and cleanup finish
// before any file is read or written.
Bridge::Bridge(const AppConfig& config, Desktop& desktop)
    : config_(config),
      desktop_(desktop),
      paths_(config.programDir),
      http_(config.remotes.release, config.remotes.manifest, config.remotes.links) {
    // Before the page can read a file: an update cut short is put back.
    PutBackInterruptedStore(paths_.root(), config_.downloadsStored);
    RemoveStaleTemporaries(paths_.root());
}

// stopping_ is set before the joins, as downloads, fetches and watches are handed it. The workers
// are taken out under the lock and joined outside it, since a finishing worker may itself lock
// mutex_. Bodies never stored or discarded are deleted last.
Bridge::~Bridge() {
    stopping_ = true;
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers) w.thread.join();
    std::error_code ec;
    for (const auto& [token, file] : bodies_) std::filesystem::remove(file, ec);
}

// Size is checked before nesting, and nesting before parsing, so an oversized or deeply nested
// text is never built as a value. Parsing without exceptions turns bad JSON into a discarded
// value, which then fails as malformed. The id is taken first so that even the origin refusal can
// carry it. Only an integer or text id counts; anything else leaves it null.
void Bridge::Handle(std::string_view pageUri, std::string_view request, Reply reply) {
    auto refuse = [&](const json& id, const std::string& error) {
        Call(id, "", json::object(), std::move(reply)).Fail(error);
    };
    if (request.size() > kMaxRequestSize) return refuse(nullptr, "malformed request: too large");
    if (NestsDeeperThan(request, kMaxRequestDepth)) return refuse(nullptr, "malformed request: nested too deeply");
    json message = json::parse(request, nullptr, /*allow_exceptions=*/false);
    json id = nullptr;
    if (message.is_object()) {
        auto it = message.find("id");
        if (it != message.end() && (it->is_number_integer() || it->is_string())) id = *it;
    }
    if (!IsPageAddress(pageUri)) return refuse(id, "requests are accepted from the launcher's own page only");
    if (!message.is_object() || id.is_null()) return refuse(id, "malformed request");
    auto op = message.find("op");
    if (op == message.end() || !op->is_string()) return refuse(id, "malformed request: no operation");
    json args = json::object();
    if (auto a = message.find("args"); a != message.end()) {
        if (!a->is_object()) return refuse(id, "malformed request: arguments must be an object");
        args = std::move(*a);
    }
    // From here the Call owns the reply function, and only it answers.
    Dispatch(std::make_shared<Call>(std::move(id), op->get<std::string>(), std::move(args), std::move(reply)));
}

// The done flag is set after the work returns, so joining a worker marked done waits only for its
// thread to end. Finished threads are cleared on each new start.
void Bridge::RunInBackground(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    // Finished workers are joined here so that threads do not pile up.
    std::erase_if(workers_, [](Worker& w) {
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([work = std::move(work), done] {
                            work();
                            *done = true;
                        }),
                        done});
}

// The name matches the pattern RemoveStaleTemporaries parses. For example, the third name made by
// process 4321 for a write is ".mrvn-write-4321-3.part".
std::filesystem::path Bridge::NewTempPath(std::string_view kind) {
    return paths_.root() / (".mrvn-" + std::string(kind) + "-" + std::to_string(::getpid()) + "-" +
                            std::to_string(++counter_) + ".part");
}

// guarded turns a Refusal into a failure with its text and code, and any other exception into a
// logged detail and a generic line. inBackground runs the body under guarded on a worker, so an
// exception thrown there is answered too. An op that neither answers nor hands the Call on would
// leave the page unanswered, so each branch ends in Succeed, Fail, a worker or a desktop callback.
void Bridge::Dispatch(const std::shared_ptr<Call>& call) {
    const std::string& op = call->op;
    auto guarded = [call](auto&& body) {
        try {
            body();
        } catch (const Refusal& e) {
            call->Fail(e.what(), e.code);
        } catch (const std::exception& e) {
            // The details are for the output; the player gets a line.
            LogDetail(call->op + " failed: " + e.what());
            call->Fail(kUnexpectedFailure);
        }
    };
    auto inBackground = [this, guarded](auto body) { RunInBackground([guarded, body] { guarded(body); }); };
    auto resolve = [this](const json& args) { return Resolve(args); };

    if (op == "version") return call->Succeed(config_.version);
    // The page's lines for the developer: what the player was told and each
    // failure whole. One line each, cut to a sane length.
    if (op == "log")
        return guarded([&] {
            // The text is cut to its length before control characters become spaces, so a newline
            // cannot start a second log line.
            std::string text = TextArg(call->args, "text").substr(0, kMaxLogLine);
            for (char& c : text)
                if (static_cast<unsigned char>(c) < 0x20) c = ' ';
            LogDetail("page: " + text);
            call->Succeed(nullptr);
        });
    if (op == "resourceDir") return call->Succeed(paths_.root().string());

    if (op == "exists")
        return guarded([&] {
            // The path is resolved on this thread, so a refused path is answered at once. Only the
            // check on the disk goes to a worker.
            const auto path = resolve(call->args);
            inBackground([call, path] {
                std::error_code ec;
                call->Succeed(std::filesystem::exists(path, ec));
            });
        });

    if (op == "readTextFile")
        return guarded([&] {
            const auto path = resolve(call->args);
            inBackground([call, path] { call->Succeed(ReadTextFile(path)); });
        });

    if (op == "writeTextFile")
        return guarded([&] {
            // Only names in textFilesWritten, directly inside the root, may be written.
            const auto path = WritableTarget(call->args, config_.textFilesWritten);
            // Measured before it is copied.
            const auto& text = Arg(call->args, "contents", json::value_t::string).get_ref<const std::string&>();
            // The reference lets an oversized text be refused without first being copied.
            if (text.size() > kMaxTextFile) throw Refusal(path.filename().string() + " would be too large");
            std::string contents = text;
            // The temporary name is made here, not on the worker.
            const auto temp = NewTempPath("write");
            inBackground([call, path, contents, temp] {
                WriteFileAtomically(path, contents, temp);
                call->Succeed(nullptr);
            });
        });

    if (op == "httpGet") return guarded([&] { HttpGet(call); });
    if (op == "fetchDocument") return guarded([&] { GetDocument(call); });
    if (op == "storeDownloads") return guarded([&] { StoreDownloads(call); });
    if (op == "discardDownloads") return guarded([&] { DiscardDownloads(call); });
    if (op == "runCommand") return guarded([&] { RunCommand(call); });
    if (op == "watchCommand") return guarded([&] { WatchCommand(call); });

    if (op == "messageBox")
        return guarded([&] {
            // A message without a kind is shown as information.
            const auto kind = KindFrom(call->args.contains("kind") ? TextArg(call->args, "kind") : "info");
            desktop_.ShowMessage(TextArg(call->args, "title"), TextArg(call->args, "text"), kind,
                                 [call] { call->Succeed(nullptr); });
        });

    if (op == "pickFolder")
        return guarded([&] {
            // The page asks for one directory; nothing else is offered.
            for (const char* flag : {"directory", "multiple"})
                if (call->args.contains(flag) && !call->args[flag].is_boolean())
                    throw Refusal(std::string("argument \"") + flag + "\" has the wrong type");
            // A flag that is present must be a boolean. "directory" defaults to true and
            // "multiple" to false, so only a single folder is ever picked.
            if (!call->args.value("directory", true) || call->args.value("multiple", false))
                throw Refusal("only a single folder can be picked");
            const std::string start = call->args.contains("defaultPath") ? TextArg(call->args, "defaultPath") : "";
            // The answer comes from the desktop callback, with null when nothing was picked.
            desktop_.PickFolder(start, [call](std::optional<std::string> folder) {
                call->Succeed(folder ? json(*folder) : json(nullptr));
            });
        });

    if (op == "openUrl")
        return guarded([&] {
            const std::string given = TextArg(call->args, "url");
            auto url = NormaliseWebAddress(given);
            if (!url) throw Refusal(NotAWebAddress(given));
            // A returned text means no browser started. It is logged, and the player gets the hint
            // about a default browser.
            if (auto error = desktop_.OpenInBrowser(*url)) {
                LogDetail("cannot open " + *url + ": " + *error);
                throw Refusal("no web browser could be started for it; is a default web browser set?");
            }
            call->Succeed(nullptr);
        });

    // Reached only when no op above matched and returned.
    call->Fail("unknown operation \"" + op + "\"");
}

void Bridge::HttpGet(const std::shared_ptr<Call>& call) {
    // Only addresses that http_ allows are fetched. The temporary file's name then serves as the
    // token the page uses to name the body later.
    auto url = http_.Allow(TextArg(call->args, "url"));
    if (!url)
        throw Refusal("the launcher does not download from that address; check the addresses in " +
                      std::string(kRemotesFileName));
    const auto temp = NewTempPath("download");
    const std::string token = temp.filename().string();
    RunInBackground([this, call, url = *url, temp, token] {
        auto result = DownloadToFile(url, temp, stopping_, config_.downloadFloor);
        if (!result.ok) return call->Fail(result.error);
        {
            std::lock_guard lock(mutex_);
            // Registered only after a successful download, so every token in bodies_ names a
            // finished body.
            bodies_[token] = temp;
        }
        call->Succeed({{"body", token}, {"size", result.size}, {"status", result.status}});
    });
}

void Bridge::GetDocument(const std::shared_ptr<Call>& call) {
    auto url = http_.AllowDocument(TextArg(call->args, "url"));
    if (!url) throw Refusal("address is neither the manifest nor the links list");
    RunInBackground([this, call, url = *url] {
        // The body is capped at kMaxDocument and answered inline, not stored as a body.
        auto result = FetchDocument(url, kMaxDocument, stopping_, config_.downloadFloor);
        if (!result.transfer.ok) return call->Fail(result.transfer.error);
        call->Succeed(std::move(result.body));
    });
}

std::filesystem::path Bridge::Resolve(const json& args) const {
    const std::string requested = TextArg(args, "path");
    auto path = paths_.Resolve(requested);
    // The reason comes from the same paths_ object that refused the path.
    if (!path) throw Refusal(paths_.RefusalReason(requested));
    return *path;
}

std::filesystem::path Bridge::WritableTarget(const json& args, const std::vector<std::string>& allowed) const {
    const auto path = Resolve(args);
    const std::string name = path.filename().string();
    // Example: "sub/a.json" resolves into a folder below the root, so its parent is not the root
    // and it is refused even if "a.json" is allowed.
    if (path.parent_path() != paths_.root() || std::find(allowed.begin(), allowed.end(), name) == allowed.end())
        throw Refusal("\"" + name + "\" is not a file the launcher writes");
    return path;
}

void Bridge::StoreDownloads(const std::shared_ptr<Call>& call) {
    // Every body named is claimed first: whatever becomes of the store, none
    // stays behind on the disk.
    std::vector<std::filesystem::path> claimed;
    // Claiming runs before any validation, with one entry pushed per list item (empty when the
    // token is unknown). This keeps claimed[i] aligned with list[i], and a body named by a bad
    // request is still taken out of bodies_ and deleted below.
    if (auto list = call->args.find("files"); list != call->args.end() && list->is_array()) {
        std::lock_guard lock(mutex_);
        for (const auto& entry : *list) {
            std::filesystem::path body;
            if (auto token = entry.is_object() ? entry.find("body") : entry.end();
                entry.is_object() && token != entry.end() && token->is_string())
                if (auto b = bodies_.find(token->get<std::string>()); b != bodies_.end()) {
                    body = b->second;
                    bodies_.erase(b);
                }
            claimed.push_back(body);
        }
    }
    std::vector<Replacement> plan;
    try {
        const json& list = Arg(call->args, "files", json::value_t::array);
        // Between one and as many files as downloadsStored names.
        if (list.empty() || list.size() > config_.downloadsStored.size())
            throw Refusal("argument \"files\" must name one to " + std::to_string(config_.downloadsStored.size()) +
                          " files");
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_object()) throw Refusal("argument \"files\" has the wrong type");
            const auto target = WritableTarget(list[i], config_.downloadsStored);
            // This only checks that "body" is text, so a wrong type is reported as such rather
            // than as an unknown body.
            TextArg(list[i], "body");
            if (claimed[i].empty()) throw Refusal("unknown download body");
            // Two entries for one target would each replace it, so the second is refused.
            for (const auto& earlier : plan)
                if (earlier.target == target) throw Refusal(target.filename().string() + " is named twice");
            plan.push_back({target, claimed[i]});
        }
    } catch (...) {
        // Every claimed body is deleted before the refusal reaches guarded, so none outlives a
        // refused store.
        std::error_code ec;
        for (const auto& body : claimed)
            if (!body.empty()) std::filesystem::remove(body, ec);
        throw;
    }
    RunInBackground([call, plan = std::move(plan), names = config_.downloadsStored] {
        std::error_code ec;
        // What cannot be its file replaces nothing, and neither does the rest
        // of its update: every body is checked before the first replace.
        for (const auto& r : plan) {
            // All bodies are checked before the first replacement. One bad body deletes every body
            // of the plan and fails with "not-the-file", so the update changes no file.
            if (auto wrong = WhyBodyIsNotTheFile(r.target.filename().string(), r.body)) {
                LogDetail("refused the body for " + r.target.string() + ": " +
                          std::to_string(std::filesystem::file_size(r.body, ec)) + " bytes beginning " +
                          Printable(r.body) + "; no file of this update was replaced");
                for (const auto& each : plan) std::filesystem::remove(each.body, ec);
                return call->Fail(*wrong, "not-the-file");
            }
        }
        // Judging by the checks below, 0 is success, kEarlierStoreLeft means an interrupted store
        // is still pending, and any other value is an error number.
        const int error = StoreAll(plan, names);
        if (error == kEarlierStoreLeft)
            return call->Fail(
                "the files of an earlier update that was cut short could not be put back, so no new ones are stored; "
                "check that the game folder can be written to and that nothing else stands where the pack's files "
                "go, then start the launcher again");
        if (error != 0) return call->Fail(StoreFailure(error, plan));
        call->Succeed(nullptr);
    });
}

// The page's update is over: a body it never stored is of no use.
void Bridge::DiscardDownloads(const std::shared_ptr<Call>& call) {
    // All bodies are taken under the lock and deleted outside it. The answer is how many there
    // were.
    std::map<std::string, std::filesystem::path> bodies;
    {
        std::lock_guard lock(mutex_);
        bodies.swap(bodies_);
    }
    std::error_code ec;
    for (const auto& [token, file] : bodies) std::filesystem::remove(file, ec);
    call->Succeed(static_cast<std::uint64_t>(bodies.size()));
}

void Bridge::RunCommand(const std::shared_ptr<Call>& call) {
    const std::string name = TextArg(call->args, "name");
    // Only the one configured command can run, and only with no arguments: "args" must be absent,
    // null or an empty array.
    if (name != config_.commandName) throw Refusal("command \"" + name + "\" is not allowed");
    if (auto args = call->args.find("args"); args != call->args.end())
        if (!args->is_null() && !(args->is_array() && args->empty()))
            throw Refusal("command \"" + name + "\" takes no arguments");
    const auto program = paths_.root() / config_.commandProgram;
    // The token is made on this thread from the shared counter.
    const std::string token = "watch-" + std::to_string(++counter_);
    RunInBackground([this, call, program, token, dir = paths_.root(), watch = config_.startWatch] {
        // Yields either the argument list or the text of why there is none.
        auto line = CommandLineFor(program);
        if (auto* error = std::get_if<std::string>(&line)) return call->Fail(*error);
        const auto& argv = std::get<std::vector<std::string>>(line);
        // A Windows program that fails at once under Wine most often lacks a
        // part of Wine; Wine's own message is on the output.
        const std::string wine = argv.size() > 1
                                     ? "; it runs through Wine, so check that Wine can run Windows programs here (on "
                                       "Debian the wine32 package must be installed too)"
                                     : "";
        // An error means the program did not start. Without a watch, the start alone is the
        // answer.
        auto started = StartWatched(argv, dir, watch, &stopping_);
        if (started.error) return call->Fail(program.filename().string() + " " + *started.error + wine);
        if (!started.watch) return call->Succeed({{"started", true}});

        // The start is answered; the program is watched on, in this worker,
        // and the page asks for the outcome with "watchCommand".
        auto entry = std::make_shared<Watch>();
        {
            // The entry is in watches_ before the page learns its token, so a watchCommand sent
            // right after the answer finds it.
            std::lock_guard lock(mutex_);
            watches_[token] = entry;
        }
        call->Succeed({{"started", true}, {"watch", token}});
        // Blocks this worker until the watch ends, handing it stopping_.
        auto failure = started.watch->Wait(&stopping_);
        if (failure) *failure = program.filename().string() + " " + *failure;
        std::vector<std::shared_ptr<Call>> waiting;
        {
            std::lock_guard lock(mutex_);
            // done, failure and the queued calls change under one lock. A watchCommand therefore
            // either queued before this point or finds done set. With waiters, the entry is erased
            // here; without, it is left for the first later watchCommand to take.
            entry->done = true;
            entry->failure = failure;
            waiting.swap(entry->waiting);
            if (!waiting.empty()) watches_.erase(token);
        }
        // The queued calls are answered outside the lock.
        for (const auto& w : waiting) AnswerWatch(*w, failure);
    });
}

// A failure carries the code "stopped", so the page can tell a program that ended with an error
// from a refused request.
void Bridge::AnswerWatch(Call& call, const std::optional<std::string>& failure) {
    if (failure)
        call.Fail(*failure, "stopped");
    else
        call.Succeed(nullptr);
}

// Answered when the watch of that start is over: a failure when the program
// ended with an error within it.
void Bridge::WatchCommand(const std::shared_ptr<Call>& call) {
    // A finished watch answers once and is erased, so asking again with the same token is refused.
    // An unfinished one queues the call, and the worker answers it when the watch ends.
    const std::string token = TextArg(call->args, "watch");
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        auto it = watches_.find(token);
        if (it == watches_.end()) throw Refusal("no such started program");
        if (!it->second->done) {
            it->second->waiting.push_back(call);
            return;
        }
        failure = it->second->failure;
        watches_.erase(it);
    }
    AnswerWatch(*call, failure);
}

}   // namespace mrvn::launcher
