// first_frame [--keep] [--any-pid] [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// Starts PROGRAM on the current X display and prints, in milliseconds from
// just before the fork, when its first top-level window was mapped and when
// the program first drew into it after that (the first frame on screen):
//
//   pid=1234 window=0x400007 mapped_ms=212.4 painted_ms=231.9 cpu_ms=150.2 width=300 height=400
//
// cpu_ms is the CPU time the program had used by then, all threads.
// The drawing is seen through the DAMAGE extension, which reports the first
// change to a window's contents; a watcher created with each new child of the
// root catches it before the program can draw. Only windows whose _NET_WM_PID
// is the program's count, so the window manager's frames do not (with
// --any-pid, any program's: for a PROGRAM that is a wrapper, as perf). Without
// --keep the program is then sent SIGTERM and waited for; with it, it is left
// running for the caller. Status 1 when no frame came within the timeout
// (default 30 s) or the program ended first.
//
// Speaks the DAMAGE requests through libxcb's generic request path, so that
// it needs no more than libxcb's own headers.

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <poll.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr uint8_t kDamageQueryVersion = 0;
constexpr uint8_t kDamageCreate = 1;
constexpr uint8_t kReportNonEmpty = 3;

struct QueryVersionRequest {
    uint8_t majorOpcode, minorOpcode;
    uint16_t length;
    uint32_t clientMajor, clientMinor;
};

struct CreateRequest {
    uint8_t majorOpcode, minorOpcode;
    uint16_t length;
    uint32_t damage, drawable;
    uint8_t level, pad[3];
};

struct DamageNotify {
    uint8_t responseType, level;
    uint16_t sequence;
    uint32_t drawable, damage, timestamp;
};

unsigned sendDamageRequest(xcb_connection_t* c, uint8_t opcode, bool isVoid, void* body,
                           size_t size)
{
    const xcb_protocol_request_t request = {1, &damageExtension, opcode, uint8_t(isVoid)};
    iovec parts[3];
    parts[2].iov_base = body;
    parts[2].iov_len = size;
    return xcb_send_request(c, 0, parts + 2, &request);
}

double msSince(const timespec& t0)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - t0.tv_sec) * 1e3 + double(now.tv_nsec - t0.tv_nsec) / 1e6;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

long pidOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmPid)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        pid = long(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
    free(reply);
    return pid;
}

// CPU time of every thread of the process so far, from the scheduler's
// nanosecond account; -1 where the kernel keeps none.
double cpuMsOf(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/task", long(pid));
    DIR* tasks = opendir(path);
    if (!tasks)
        return -1;
    double total = 0;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        char file[384];
        snprintf(file, sizeof file, "%s/%s/schedstat", path, task->d_name);
        FILE* f = fopen(file, "r");
        unsigned long long ns = 0;
        if (f && fscanf(f, "%llu", &ns) == 1)
            total += double(ns) / 1e6;
        if (f)
            fclose(f);
    }
    closedir(tasks);
    return total;
}

struct Watched {
    double mappedMs = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    bool keep = false;
    bool anyPid = false;
    double timeout = 30;
    int first = 1;
    for (; first < argc; ++first) {
        if (!strcmp(argv[first], "--keep"))
            keep = true;
        else if (!strcmp(argv[first], "--any-pid"))
            anyPid = true;
        else if (!strcmp(argv[first], "--timeout") && first + 1 < argc)
            timeout = atof(argv[++first]);
        else if (!strcmp(argv[first], "--")) {
            ++first;
            break;
        } else
            break;
    }
    if (first >= argc) {
        fprintf(stderr,
                "usage: first_frame [--keep] [--any-pid] [--timeout S] -- PROGRAM [ARGS...]\n");
        return 2;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "first_frame: no X display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &damageExtension);
    if (!damage || !damage->present) {
        fprintf(stderr, "first_frame: the X server has no DAMAGE extension\n");
        return 2;
    }
    QueryVersionRequest version = {0, 0, 0, 1, 1};
    free(xcb_wait_for_reply(
        c, sendDamageRequest(c, kDamageQueryVersion, false, &version, sizeof version), nullptr));

    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netWmPid = atom(c, "_NET_WM_PID");
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // in effect from here

    timespec t0{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        // The report line is ours alone; the program's output goes with our
        // errors, and a caller reading our output is not kept waiting on it.
        dup2(2, 1);
        execvp(argv[first], argv + first);
        _exit(127);
    }

    std::map<xcb_window_t, Watched> watched;
    pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    int status = 1;
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                break;
            int exited = 0;
            if (waitpid(child, &exited, WNOHANG) == child) {
                fprintf(stderr, "first_frame: %s ended before its first frame\n", argv[first]);
                return 1;
            }
            if (msSince(t0) > timeout * 1e3) {
                fprintf(stderr, "first_frame: no frame within %.0f s\n", timeout);
                break;
            }
            poll(&fd, 1, 50);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root && !watched.count(created->window)) {
                watched[created->window];
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, created->window, XCB_CW_EVENT_MASK, &mask);
                CreateRequest create = {
                    0, 0, 0, xcb_generate_id(c), created->window, kReportNonEmpty, {0, 0, 0}};
                sendDamageRequest(c, kDamageCreate, true, &create, sizeof create);
                xcb_flush(c);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            auto it = watched.find(mapped->window);
            if (it != watched.end() && it->second.mappedMs < 0)
                it->second.mappedMs = msSince(t0);
        } else if (type == damage->first_event) {
            const double paintedMs = msSince(t0);
            const double cpuMs = cpuMsOf(child);
            const auto* notify = reinterpret_cast<DamageNotify*>(event);
            auto it = watched.find(notify->drawable);
            if (it != watched.end() && it->second.mappedMs >= 0
                && (anyPid ? pidOf(c, notify->drawable, netWmPid) > 0
                           : pidOf(c, notify->drawable, netWmPid) == long(child))) {
                xcb_get_geometry_reply_t* g =
                    xcb_get_geometry_reply(c, xcb_get_geometry(c, notify->drawable), nullptr);
                printf(
                    "pid=%ld window=0x%x mapped_ms=%.1f painted_ms=%.1f cpu_ms=%.1f width=%d "
                    "height=%d\n",
                    long(child), notify->drawable, it->second.mappedMs, paintedMs, cpuMs,
                    g ? g->width : 0, g ? g->height : 0);
                fflush(stdout);
                free(g);
                free(event);
                status = 0;
                break;
            }
        }
        free(event);
    }
    xcb_disconnect(c);
    if (status != 0 || !keep) {
        kill(child, SIGTERM);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return status;
}
