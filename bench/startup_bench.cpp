// Figure 6: start-up, from exec to the window shown, against a bare Qt
// program that shows one empty window. Both run on the X display of
// DISPLAY (scripts/bench starts Xvfb) and the program also on the sound
// server of PULSE_SERVER, in turns.
//
// "Shown" is the moment the X server has received the first full picture of
// the program's mapped top-level window: this watcher asks the DAMAGE
// extension for every rectangle drawn into each new top-level window, and a
// window counts as shown once the rectangles drawn after its mapping cover
// all of it. The time runs from just before the program is spawned.
//
//   startup_bench --program=PATH --bare=PATH [--runs=N]
//
// Prints table rows on standard output (bench_table.h), progress on
// standard error.
#include "bench_table.h"
#include "sink_recorder.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int64_t kTimeoutNs = 20'000'000'000;

struct Options {
    std::string program;
    std::string bare;
    int runs = 60;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--program=", 0) == 0)
            options.program = arg.substr(10);
        else if (arg.rfind("--bare=", 0) == 0)
            options.bare = arg.substr(7);
        else if (arg.rfind("--runs=", 0) == 0)
            options.runs = std::stoi(arg.substr(7));
        else
            return false;
    }
    return !options.program.empty() && !options.bare.empty() && options.runs > 0;
}

// What has been drawn into one top-level window since it was mapped.
struct Watched {
    xcb_damage_damage_t damage = 0;
    bool mapped = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> drawn;  // one byte a pixel
    int64_t drawnCount = 0;

    // True once every pixel has been drawn.
    bool Draw(const xcb_rectangle_t& area, const xcb_rectangle_t& geometry)
    {
        if (geometry.width != width || geometry.height != height) {
            width = geometry.width;
            height = geometry.height;
            drawn.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
            drawnCount = 0;
        }
        const int right = std::min(width, area.x + area.width);
        const int bottom = std::min(height, area.y + area.height);
        for (int y = std::max(0, int{area.y}); y < bottom; ++y) {
            for (int x = std::max(0, int{area.x}); x < right; ++x) {
                uint8_t& pixel = drawn[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                drawnCount += pixel == 0;
                pixel = 1;
            }
        }
        return width > 0 && height > 0 && drawnCount == int64_t{width} * height;
    }
};

class Watcher {
public:
    Watcher()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            error_ = "no X display (DISPLAY)";
            return;
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            error_ = "the X server has no DAMAGE extension";
            return;
        }
        damageEvent_ = damage->first_event;
        free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    ~Watcher()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }

    const std::string& Error() const { return error_; }

    // Spawns `command` and returns the nanoseconds from just before the
    // spawn until its window was shown; nothing on a failure or timeout.
    // `mapped` gets the time until its window was mapped.
    std::optional<double> TimeToShown(const std::vector<std::string>& command, double* mapped = nullptr)
    {
        Forget();
        const int64_t start = MonotonicNs();
        const pid_t pid = Spawn(command);
        if (pid < 0)
            return std::nullopt;
        std::optional<double> shown;
        mapped_ = 0;
        while (!shown && MonotonicNs() - start < kTimeoutNs) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, 100);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
                if (Handle(*event) && !shown)
                    shown = static_cast<double>(MonotonicNs() - start);
                if (mapped_ != 0 && mapped && *mapped == 0)
                    *mapped = static_cast<double>(mapped_ - start);
            }
            if (xcb_connection_has_error(connection_))
                break;
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        return shown;
    }

private:
    // True when a watched window has just been shown whole.
    bool Handle(const xcb_generic_event_t& event)
    {
        const uint8_t type = event.response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (created.parent == root_ && !created.override_redirect) {
                Watched& window = windows_[created.window];
                window.damage = xcb_generate_id(connection_);
                xcb_damage_create(connection_, window.damage, created.window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(connection_);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto& mapped = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            const auto found = windows_.find(mapped.window);
            if (found != windows_.end()) {
                found->second.mapped = true;
                if (mapped_ == 0)
                    mapped_ = MonotonicNs();
            }
        } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
            const auto& damaged = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
            const auto found = windows_.find(damaged.drawable);
            if (found != windows_.end() && found->second.mapped)
                return found->second.Draw(damaged.area, damaged.geometry);
        }
        return false;
    }

    // The windows of the last program are gone with it.
    void Forget()
    {
        for (auto& [window, watched] : windows_)
            xcb_damage_destroy(connection_, watched.damage);
        windows_.clear();
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            free(event);
    }

    // The Qt programs run on this display, whatever platform the caller's
    // environment names.
    static pid_t Spawn(const std::vector<std::string>& command)
    {
        std::vector<char*> args;
        for (const std::string& arg : command)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (char** var = environ; *var; ++var) {
            if (std::strncmp(*var, "QT_QPA_PLATFORM=", 16) != 0)
                env.push_back(*var);
        }
        static char platform[] = "QT_QPA_PLATFORM=xcb";
        env.push_back(platform);
        env.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0)
            return -1;
        return pid;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    std::map<xcb_window_t, Watched> windows_;
    int64_t mapped_ = 0;  // when the first watched window was mapped
    std::string error_;
};

std::string Ms(double ns)
{
    return bench::Fixed(ns / 1e6, 1) + " ms";
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: startup_bench --program=PATH --bare=PATH [--runs=N]\n");
        return 2;
    }
    Watcher watcher;
    if (!watcher.Error().empty()) {
        std::fprintf(stderr, "startup_bench: %s\n", watcher.Error().c_str());
        return 1;
    }
    const std::vector<std::string> program{options.program};
    const std::vector<std::string> bare{options.bare};
    // A first run of each fills the page cache and the font caches.
    if (!watcher.TimeToShown(program) || !watcher.TimeToShown(bare)) {
        std::fprintf(stderr, "startup_bench: a window was not shown\n");
        return 1;
    }
    std::vector<double> ours, peer, oursMapped, peerMapped;
    for (int i = 0; i < options.runs; ++i) {
        // In turns, each first every other time.
        const bool programFirst = i % 2 == 0;
        double mappedFirst = 0;
        double mappedSecond = 0;
        const auto first = watcher.TimeToShown(programFirst ? program : bare, &mappedFirst);
        const auto second = watcher.TimeToShown(programFirst ? bare : program, &mappedSecond);
        if (!first || !second) {
            std::fprintf(stderr, "startup_bench: a window was not shown\n");
            return 1;
        }
        ours.push_back(programFirst ? *first : *second);
        peer.push_back(programFirst ? *second : *first);
        oursMapped.push_back(programFirst ? mappedFirst : mappedSecond);
        peerMapped.push_back(programFirst ? mappedSecond : mappedFirst);
    }
    std::fprintf(stderr, "startup_bench: mapped after %s (program), %s (bare), medians\n",
                 Ms(bench::Median(oursMapped)).c_str(), Ms(bench::Median(peerMapped)).c_str());
    const double median = bench::Median(ours);
    const double peerMedian = bench::Median(peer);
    bench::PrintRow({"6", "start-up, exec to the window shown whole (median of " + std::to_string(options.runs) + ")",
                     Ms(median), "bare Qt program, one empty window " + Ms(peerMedian),
                     bench::Ratio(median, peerMedian), "<= 1.6x", bench::Holds(median <= 1.6 * peerMedian),
                     "The simulator makes and draws some twenty controls with text where the peer draws one empty "
                     "window; that difference does not shrink with the peer's time, so on a machine that starts "
                     "processes quickly the ratio grows."});
    return 0;
}
