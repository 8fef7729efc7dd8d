#include "launcher/src/bridge/ProgramStart.h"

#include <fcntl.h>
#include <signal.h>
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

#include "launcher/src/bridge/Report.h"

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

// What the middle process reports through the pipe; each record is written
// in one piece (far below the pipe's atomic size).
struct StartReport {
    enum Kind : int { ExecFailed = 1, Ended = 2, StillRunning = 3 } kind;
    int value;        // errno, or the wait status
    long elapsedMs;   // since the start, for Ended
};

constexpr long kPollNs = 20'000'000;

void Pause() {
    const timespec pause{0, kPollNs};
    ::nanosleep(&pause, nullptr);
}

long long PollsFor(std::chrono::milliseconds time) { return (time.count() * 1'000'000LL + kPollNs - 1) / kPollNs; }

long MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

enum class Next { Record, MiddleEnded, Cancelled };

// Waits for the middle process's next record, its end, or the cancel flag.
// The pipe's end is not waited for: another start's middle process, forked
// meanwhile, may hold a copy of its writing side.
Next NextRecord(pid_t middle, int fd, const std::atomic<bool>* cancel, StartReport& got, bool& reaped) {
    for (;;) {
        const ssize_t n = ::read(fd, &got, sizeof got);
        if (n == static_cast<ssize_t>(sizeof got)) return Next::Record;
        if (cancel && cancel->load()) return Next::Cancelled;
        int status = 0;
        const pid_t ended = ::waitpid(middle, &status, WNOHANG);
        if (ended == middle || (ended < 0 && errno != EINTR)) {
            reaped = true;
            // A record written just before the end is still in the pipe.
            return ::read(fd, &got, sizeof got) == static_cast<ssize_t>(sizeof got) ? Next::Record : Next::MiddleEnded;
        }
        Pause();
    }
}

// Why the system could not start the program, in the player's words (the
// system's own words go to the output).
std::string StartFailureInWords(const char* step, int error) {
    LogDetail(std::string("cannot start the game (") + step + "): " + std::strerror(error));
    switch (error) {
        case ENOEXEC:
            return "is not a program this computer can run; put a working copy of PlugY.exe in the game folder";
        case EACCES:
        case EPERM:
            return "may not be run; check that it is marked as a program and that its folder allows running "
                   "programs";
        case EAGAIN:
        case ENOMEM:
        case EMFILE:
        case ENFILE:
            return "could not be started because the computer is short of resources; close some programs "
                   "and try again";
        default:
            return "could not be started; try again, and put a fresh copy of PlugY.exe in the game folder if "
                   "it keeps happening";
    }
}

// A signal that only ever comes from outside and asks the program to end: the
// player closing the game from a task manager, the session ending.
bool EndedFromOutside(int signal) { return signal == SIGTERM || signal == SIGINT || signal == SIGHUP; }

// An end within the watch in the player's words; nothing when it is no
// failure (the program was ended from outside). The status goes to the output.
std::optional<std::string> EndInWords(const StartReport& report, bool early) {
    const int status = report.value;
    const long seconds = (report.elapsedMs + 500) / 1000;
    const std::string when =
        early ? "right after it started"
              : std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") + " after it started";
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        LogDetail("the game ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ") " + when);
        if (EndedFromOutside(signal)) return std::nullopt;
        // What the system sends when it runs out of memory; a task manager's
        // "kill" sends it too, so the line blames no one.
        if (signal == SIGKILL)
            return "was closed by the system or another program " + when +
                   "; the computer may have run short of memory, so close other programs if it keeps happening";
        return "crashed " + when;
    }
    LogDetail("the game ended with exit code " + std::to_string(WEXITSTATUS(status)) + " " + when);
    return "stopped with an error " + when;
}

void EndMiddle(pid_t middle, bool reaped) {
    if (reaped) return;
    // Our own unreaped child: its id cannot have been reused.
    ::kill(middle, SIGKILL);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}   // namespace

ProgramWatch::ProgramWatch(int middle, int report) : middle_(middle), report_(report) {}

ProgramWatch::~ProgramWatch() { Stop(); }

void ProgramWatch::Stop() {
    if (middle_ > 0) EndMiddle(middle_, false);
    middle_ = -1;
    if (report_ >= 0) ::close(report_);
    report_ = -1;
}

std::optional<std::string> ProgramWatch::Wait(const std::atomic<bool>* cancel) {
    if (middle_ <= 0) return std::nullopt;
    StartReport got{};
    bool reaped = false;
    const Next next = NextRecord(middle_, report_, cancel, got, reaped);
    if (reaped) middle_ = -1;
    Stop();
    if (next == Next::Record && got.kind == StartReport::Ended) return EndInWords(got, false);
    return std::nullopt;
}

StartResult StartWatched(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
                         StartWatch watch, const std::atomic<bool>* cancel) {
    if (argv.empty()) return {"nothing to run", nullptr};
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
    const long long firstPolls = PollsFor(watch.first);
    const long long wholePolls = std::max(firstPolls, PollsFor(watch.whole));

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {StartFailureInWords("pipe", errno), nullptr};

    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return {StartFailureInWords("fork", errno), nullptr};
    }
    if (middle == 0) {
        // The middle process keeps nothing of the launcher's open but its
        // report pipe: it lives up to the whole watch.
        ::close(report[0]);
        const unsigned keep = unsigned(report[1]);
        if ((keep > 3 && ::close_range(3, keep - 1, 0) != 0) || ::close_range(keep + 1, ~0u, 0) != 0)
            for (int fd = 3; fd < highestFd; ++fd)
                if (fd != report[1]) ::close(fd);
        // The program tells a failed exec through its own pipe, which the
        // exec closes: the middle process knows the outcome before it watches.
        int exec[2];
        if (::pipe2(exec, O_CLOEXEC) != 0) {
            const StartReport failed{StartReport::ExecFailed, errno, 0};
            (void)!::write(report[1], &failed, sizeof failed);
            ::_exit(0);
        }
        const long startMs = MonotonicMs();
        const pid_t program = ::fork();
        if (program == 0) {
            ::setsid();
            int err = 0;
            if (::chdir(dir.c_str()) != 0) err = errno;
            if (err == 0) {
                ::execv(args[0], args.data());
                err = errno;
            }
            (void)!::write(exec[1], &err, sizeof err);
            ::_exit(127);
        }
        ::close(exec[1]);
        int execError = program < 0 ? errno : 0;
        if (program > 0) {
            ssize_t n;
            while ((n = ::read(exec[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
            }
            if (n != static_cast<ssize_t>(sizeof execError)) execError = 0;
        }
        if (execError != 0) {
            const StartReport failed{StartReport::ExecFailed, execError, 0};
            (void)!::write(report[1], &failed, sizeof failed);
            if (program > 0) ::waitpid(program, nullptr, 0);
            ::_exit(0);
        }
        for (long long i = 0; i < wholePolls; ++i) {
            if (i == firstPolls) {
                const StartReport running{StartReport::StillRunning, 0, 0};
                (void)!::write(report[1], &running, sizeof running);
            }
            int status = 0;
            const pid_t ended = ::waitpid(program, &status, WNOHANG);
            if (ended == program) {
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    const StartReport end{StartReport::Ended, status, MonotonicMs() - startMs};
                    (void)!::write(report[1], &end, sizeof end);
                }
                break;
            }
            if (ended < 0) break;
            Pause();
        }
        ::_exit(0);
    }
    ::close(report[1]);
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);

    StartReport got{};
    bool reaped = false;
    const Next next = NextRecord(middle, report[0], cancel, got, reaped);
    if (next == Next::Record && got.kind == StartReport::StillRunning)
        return {std::nullopt, std::make_unique<ProgramWatch>(middle, report[0])};
    EndMiddle(middle, reaped);
    ::close(report[0]);
    if (next != Next::Record) return {};
    if (got.kind == StartReport::ExecFailed) return {StartFailureInWords("exec", got.value), nullptr};
    return {EndInWords(got, true), nullptr};
}

std::optional<std::string> StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
                                         std::chrono::milliseconds watch, const std::atomic<bool>* cancel) {
    return StartWatched(argv, workingDir, {watch, watch}, cancel).error;
}

}   // namespace mrvn::launcher
