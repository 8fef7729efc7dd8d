#include "launcher/src/bridge/ProgramStart.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mrvn::launcher {

std::optional<std::string> FindProgramInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

std::variant<std::vector<std::string>, std::string> CommandLineFor(const std::filesystem::path& program,
                                                                   const FindInPath& find) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) return program.filename().string() + " not found";
    char magic[2] = {};
    {
        std::ifstream in(program, std::ios::binary);
        in.read(magic, 2);
    }
    if (magic[0] == 'M' && magic[1] == 'Z') {
        auto wine = find("wine");
        if (!wine) return program.filename().string() + " is a Windows program and Wine is not installed";
        return std::vector<std::string>{*wine, program.string()};
    }
    if (::access(program.c_str(), X_OK) != 0) return program.filename().string() + " cannot be run on this system";
    return std::vector<std::string>{program.string()};
}

namespace {

// What the started side reports through the pipe; each record is written in
// one piece.
struct StartReport {
    enum Kind : int { ExecFailed = 1, EndedEarly = 2 } kind;
    int value;   // errno, or the wait status
};

}   // namespace

std::optional<std::string> StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
                                         std::chrono::milliseconds watch, const std::atomic<bool>* cancel) {
    if (argv.empty()) return "nothing to run";
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls are allowed (other threads may hold locks).
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string dir = workingDir.string();
    // Descriptors of the launcher (downloads, sockets, the display) that were
    // opened without close-on-exec must not reach the game.
    rlimit limit{};
    const int highestFd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? int(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                              : 1 << 16;
    constexpr long kPollNs = 20'000'000;
    const long long polls = (watch.count() * 1'000'000LL + kPollNs - 1) / kPollNs;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);

    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (middle == 0) {
        // The middle process watches the program for a moment and then exits,
        // so the program is adopted by init and never becomes a zombie of the
        // launcher.
        ::close(report[0]);
        const pid_t program = ::fork();
        if (program == 0) {
            ::setsid();
            // Everything from 3 on closes at exec; the report pipe stays usable
            // until then.
            if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
                for (int fd = 3; fd < highestFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            int err = 0;
            if (::chdir(dir.c_str()) != 0) err = errno;
            if (err == 0) {
                ::execv(args[0], args.data());
                err = errno;
            }
            const StartReport failed{StartReport::ExecFailed, err};
            (void)!::write(report[1], &failed, sizeof failed);
            ::_exit(127);
        }
        if (program < 0) {
            const StartReport failed{StartReport::ExecFailed, errno};
            (void)!::write(report[1], &failed, sizeof failed);
            ::_exit(0);
        }
        for (long long i = 0; i < polls; ++i) {
            int status = 0;
            const pid_t ended = ::waitpid(program, &status, WNOHANG);
            if (ended == program) {
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    const StartReport early{StartReport::EndedEarly, status};
                    (void)!::write(report[1], &early, sizeof early);
                }
                break;
            }
            if (ended < 0) break;
            const timespec pause{0, kPollNs};
            ::nanosleep(&pause, nullptr);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(middle, &status, cancel ? WNOHANG : 0);
        if (ended == middle || (ended < 0 && errno != EINTR)) break;
        if (ended == 0) {
            // The launcher is closing: the middle process ends by itself.
            if (cancel->load()) {
                ::close(report[0]);
                return std::nullopt;
            }
            const timespec pause{0, kPollNs};
            ::nanosleep(&pause, nullptr);
        }
    }
    // The first record tells: a failed exec comes before the exit it causes.
    StartReport got{};
    ssize_t n;
    while ((n = ::read(report[0], &got, sizeof got)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n != static_cast<ssize_t>(sizeof got)) return std::nullopt;
    if (got.kind == StartReport::ExecFailed) return std::string("cannot start: ") + std::strerror(got.value);
    if (WIFSIGNALED(got.value))
        return "stopped right after it started (ended by signal " + std::to_string(WTERMSIG(got.value)) + ")";
    return "stopped right after it started (exit code " + std::to_string(WEXITSTATUS(got.value)) + ")";
}

}   // namespace mrvn::launcher
