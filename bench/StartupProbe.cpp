// One start-up measurement, taken on the X server itself: starts a program,
// waits for the first Expose of its top-level window titled TITLE (the moment
// the window is on screen), then reads the process's memory.
//
//   startup_probe [--settle MS] TITLE PROGRAM [ARG...]
//
// Prints one line: milliseconds from exec to the first Expose, peak RSS
// (VmHWM) and resident RSS (VmRSS) in kB, both read MS milliseconds after the
// window was shown (default 300), so the first paint is included. The program
// is then ended with SIGTERM. Exit code 1 when the window never shows.
//
// The clock stops when the server sends the event, not when a poll notices
// it: the probe blocks on the X connection.
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(20);

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct Freer {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Freer>;

std::string titleOf(xcb_connection_t* c, xcb_window_t window)
{
    // WM_NAME is set with the window's other properties, before it is mapped.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

bool isMapped(xcb_connection_t* c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Watches a new top-level window; true if it is already on screen (it was
// mapped before the watch was in place, so the moment is taken now).
bool watch(xcb_connection_t* c, xcb_window_t window)
{
    const uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    return isMapped(c, window);
}

pid_t start(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

// Blocks until a watched window titled `title` is exposed and returns when
// that event arrived; nullopt on timeout or when the program ends first.
std::optional<Clock::time_point> waitForShown(xcb_connection_t* c, const std::string& title, pid_t pid,
                                              Clock::time_point deadline)
{
    std::set<xcb_window_t> candidates;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const Clock::time_point arrived = Clock::now();
            Reply<xcb_generic_event_t> event(raw);
            switch (event->response_type & 0x7F) {
            case XCB_CREATE_NOTIFY: {
                auto* created = reinterpret_cast<xcb_create_notify_event_t*>(raw);
                if (created->override_redirect)
                    break;
                candidates.insert(created->window);
                if (watch(c, created->window) && titleOf(c, created->window) == title)
                    return Clock::now();
                break;
            }
            case XCB_EXPOSE: {
                auto* exposed = reinterpret_cast<xcb_expose_event_t*>(raw);
                if (candidates.count(exposed->window) && titleOf(c, exposed->window) == title)
                    return arrived;
                break;
            }
            default:
                break;
            }
        }
        if (xcb_connection_has_error(c) || waitpid(pid, nullptr, WNOHANG) == pid)
            return std::nullopt;
        xcb_flush(c);
        poll(&fd, 1, 100); // wakes on the next event; the timeout only checks the child
    }
    return std::nullopt;
}

long statusField(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    }
    return -1;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

} // namespace

int main(int argc, char** argv)
{
    int settleMs = 300;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--settle") == 0) {
        settleMs = std::atoi(argv[2]);
        first = 3;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [--settle MS] TITLE PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[first];

    Connection connection(xcb_connect(nullptr, nullptr));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_probe: cannot open the display\n");
        return 2;
    }
    // Every new top-level window is reported, so its Expose can be asked for
    // before the window manager maps it.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const Reply<xcb_get_input_focus_reply_t> roundTrip(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const Clock::time_point begin = Clock::now();
    const pid_t pid = start(argv + first + 1);
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    const std::optional<Clock::time_point> shown = waitForShown(c, title, pid, begin + kTimeout);
    if (!shown) {
        std::fprintf(stderr, "startup_probe: no window titled \"%s\" was shown\n", title.c_str());
        stop(pid);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long peak = statusField(pid, "VmHWM");
    const long resident = statusField(pid, "VmRSS");
    stop(pid);
    std::printf("%.2f %ld %ld\n", std::chrono::duration<double, std::milli>(*shown - begin).count(), peak, resident);
    return 0;
}
