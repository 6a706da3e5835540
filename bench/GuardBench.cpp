// The guard process's figures: its own memory while the window's process
// lives, and how soon the port is back after the window's process is killed.
//
//   guard_bench TENVARO [RUNS]
//
// Starts TENVARO RUNS times (default 20) on a simulated port found as
// 5A 7F E4, offscreen, and once its window is made and has settled, reads the
// guard's Private_Clean + Private_Dirty from /proc/PID/smaps_rollup (the pages
// it does not share with the window's process), then sends the window's
// process SIGKILL and takes the time until the port file holds the bytes
// found again, and until the guard has exited (the lock is free then). The
// clock stops when the kernel reports the file's change (inotify) and the
// guard's exit (a pidfd), not at a poll interval. Prints medians
// and the largest values; never passes or fails on them.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::array<unsigned char, 3> kFound = {0x5A, 0x7F, 0xE4};
// The start's trace lines: the four of the recording, the 24 of the window's.
constexpr int kStartLines = 28;
// As the start-up benchmark: the window has painted by then.
constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr int kTimeoutMs = 10000;

struct Figures {
    double privateKb = 0;
    double restoredMs = 0;
    double guardGoneMs = 0;
};

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "guard_bench: %s\n", what.c_str());
    std::exit(1);
}

void writeFile(const std::string& path, const void* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), std::streamsize(size));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t startTenvaro(const char* tenvaro, const std::string& dir)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TENVARO_PORTIO", "sim", 1);
        setenv("TENVARO_PORTIO_SIM", (dir + "/port").c_str(), 1);
        setenv("TENVARO_PORTIO_TRACE", (dir + "/trace").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl(tenvaro, tenvaro, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Blocks on `watch` (an inotify descriptor) until `done` says yes.
template <typename Done>
void waitForChange(int watch, Done done)
{
    char events[4096];
    while (!done()) {
        pollfd fd{watch, POLLIN, 0};
        if (poll(&fd, 1, kTimeoutMs) <= 0)
            fail("nothing changed for ten seconds");
        (void)!read(watch, events, sizeof events);
    }
}

pid_t guardOf(pid_t window)
{
    std::istringstream children(
        readFile("/proc/" + std::to_string(window) + "/task/" + std::to_string(window) + "/children"));
    pid_t guard = 0;
    if (!(children >> guard))
        fail("the window's process has no guard");
    return guard;
}

// Readable once `pid` has exited.
int exitNotice(pid_t pid)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        fail("pidfd_open: " + std::string(std::strerror(errno)));
    return fd;
}

void waitReadable(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kTimeoutMs) <= 0)
        fail("the guard did not exit within ten seconds");
}

double privateKb(pid_t pid)
{
    std::istringstream rollup(readFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string line;
    double kb = 0;
    while (std::getline(rollup, line)) {
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
            kb += std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    }
    return kb;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures oneRun(const char* tenvaro)
{
    char pattern[] = "/tmp/tenvaro-guard-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string port = dir + "/port";
    const std::string trace = dir + "/trace";
    writeFile(port, kFound.data(), kFound.size());
    writeFile(trace, "", 0);

    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, trace.c_str(), IN_MODIFY);
    const pid_t window = startTenvaro(tenvaro, dir);
    waitForChange(watch, [&] {
        const std::string text = readFile(trace);
        return std::count(text.begin(), text.end(), '\n') >= kStartLines;
    });
    std::this_thread::sleep_for(kSettle);

    Figures figures;
    const pid_t guard = guardOf(window);
    figures.privateKb = privateKb(guard);

    inotify_add_watch(watch, port.c_str(), IN_MODIFY);
    const int guardExit = exitNotice(guard);
    const Clock::time_point killed = Clock::now();
    kill(window, SIGKILL);
    waitForChange(watch, [&] { return readFile(port) == std::string(kFound.begin(), kFound.end()); });
    figures.restoredMs = msSince(killed);
    waitReadable(guardExit);
    figures.guardGoneMs = msSince(killed);
    waitpid(window, nullptr, 0);
    waitpid(guard, nullptr, 0); // reparented here, once the window's process was gone

    close(guardExit);
    close(watch);
    std::system(("rm -rf '" + dir + "'").c_str());
    return figures;
}

template <typename Field>
std::vector<double> column(const std::vector<Figures>& runs, Field field)
{
    std::vector<double> values;
    for (const Figures& run : runs)
        values.push_back(run.*field);
    std::sort(values.begin(), values.end());
    return values;
}

double median(const std::vector<double>& sorted)
{
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

template <typename Field>
void report(const char* label, const std::vector<Figures>& runs, Field field, const char* unit)
{
    const std::vector<double> values = column(runs, field);
    std::printf("%-44s median %8.2f %s   largest %8.2f %s\n", label, median(values), unit, values.back(), unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TENVARO [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    // The guard is reparented here when the window's process dies, so that
    // it is collected.
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    std::vector<Figures> figures;
    for (int run = 0; run < std::max(runs, 1); ++run)
        figures.push_back(oneRun(argv[1]));

    std::printf("runs: %zu, each ended with kill -9 of the window's process, on the simulated port\n", figures.size());
    report("guard's private memory (Clean + Dirty):", figures, &Figures::privateKb, "kB");
    report("kill -9 to the port put back:", figures, &Figures::restoredMs, "ms");
    report("kill -9 to the guard gone (the lock free):", figures, &Figures::guardGoneMs, "ms");
    return 0;
}
