// How long after the program starts its window appears: each start runs in a fresh home under a
// private Xvfb display, from just before the process is made until the X server maps a window
// named "Brellum". A bare SDL window, started the same way in the same run, is the reference.
//
//   StartupBench [STARTS] [EARLIER_EXECUTABLE]
// STARTS defaults to 3; an earlier build's executable, when given, is timed in the same run.
// Needs Xvfb on the PATH.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The defaults matter to stopServer: a pid of -1 or a null display means there is nothing to stop
// or close, so it can be handed a server that only half started.
struct Server {
    pid_t pid = -1;
    std::string name;
    Display* display = nullptr;
};

Server startServer() {
    Server server;
    // The search starts between 140 and 189 by process id, so runs side by side tend to begin
    // apart: pid 12345 gives 140 + 45 = 185. A display whose lock file exists is skipped.
    int number = 140 + static_cast<int>(getpid() % 50);
    while (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
    server.name = ":" + std::to_string(number);
    server.pid = fork();
    if (server.pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", server.name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves without flushing the output buffers copied
        // from the parent, which would otherwise print twice.
        _exit(127);
    }
    // Xvfb needs a moment before it accepts connections, so up to 100 tries are made 50 ms apart,
    // about 5 s. If none succeeds, display stays null and the caller must check it.
    for (int attempt = 0; attempt < 100 && !server.display; ++attempt) {
        usleep(50000);
        server.display = XOpenDisplay(server.name.c_str());
    }
    return server;
}

void stopServer(Server& server) {
    // The connection is closed while the server still runs, because Xlib ends the whole process
    // when it finds its connection broken.
    if (server.display) XCloseDisplay(server.display);
    // Without this check a failed fork would pass -1 to kill, which signals every process the user
    // may signal.
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
}

fs::path freshHome() {
    // mkdtemp writes the final name over the X's, so the pattern has to be a mutable string.
    std::string pattern = (fs::temp_directory_path() / "startup-bench-XXXXXX").string();
    const fs::path home = mkdtemp(pattern.data());
    const fs::path preferences = home / ".local/share/Brellum/Library/Preferences";
    fs::create_directories(preferences);
    fs::create_directories(home / "pictures");
    // Not the first launch: the onboarding is not what is timed.
    std::ofstream(preferences / "com.brellum.Quelmoravint.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>LAUNCH_COUNT</key><integer>1</integer><key>SHOULD_SHOW_ONBOARDING</key><false/>\n</dict>\n</plist>\n";
    return home;
}

// A window without a name leaves the pointer null, which counts as no match. Xlib allocates the
// name, hence the XFree after the comparison.
bool isNamedWindow(Display* display, Window window) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && std::string(name) == "Brellum";
    if (name) XFree(name);
    return named;
}

// Seconds from the start of the process to the map of its window, or nothing after 30 s.
std::optional<double> timeStart(Server& server, const char* program, bool waitPolicySet) {
    Display* display = server.display;
    // Maps of top-level windows are reported to whoever listens on the root. Listening begins
    // before the fork so that a quick window is not missed, and XSync drops events left from the
    // previous start.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const fs::path home = freshHome();
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // These changes happen in the child alone, so the benchmark's own environment is the same
        // for the next start.
        setenv("DISPLAY", server.name.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("BRELLUM_PHOTO_LIBRARY", (home / "pictures").c_str(), 1);
        unsetenv("BRELLUM_HEADLESS");
        // Set or removed explicitly, so a value inherited from the shell cannot make the two
        // series alike.
        if (waitPolicySet)
            setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        else
            unsetenv("OMP_WAIT_POLICY");
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<double> seconds;
    const int connection = ConnectionNumber(display);
    while (!seconds && Clock::now() - start < std::chrono::seconds(30)) {
        // Xlib may already have read events into its own queue, where select cannot see them, so
        // the queue is emptied before waiting on the socket.
        while (XPending(display) && !seconds) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && isNamedWindow(display, event.xmap.window))
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        // A program that exits before its window shows ends the wait at once, with no result,
        // instead of using up the 30 s.
        if (seconds || waitpid(child, nullptr, WNOHANG) == child) break;
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(connection, &ready);
        // An event wakes select early; otherwise 2 ms pass before the child and the deadline are
        // checked again. The value is built anew each round because Linux select overwrites it
        // with the time left.
        timeval tick{0, 2000};
        select(connection + 1, &ready, nullptr, nullptr, &tick);
    }
    kill(child, SIGKILL);
    // Waiting for the killed process ensures it no longer writes into its home when that is
    // removed below.
    waitpid(child, nullptr, 0);
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    fs::remove_all(home);
    return seconds;
}

struct Series {
    std::string label;
    std::vector<double> seconds;

    // Sorts a copy, so print still lists the times in the order they were run. With an even count
    // the upper middle is taken: of four values, the third. An empty series gives 0, which print
    // checks before dividing.
    double median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    void print(const Series* reference) const {
        std::printf("%-44s", label.c_str());
        for (double s : seconds) std::printf(" %6.3f", s);
        if (!seconds.empty())
            std::printf("   range %.3f–%.3f s, median %.3f s", *std::min_element(seconds.begin(), seconds.end()),
                        *std::max_element(seconds.begin(), seconds.end()), median());
        if (reference && reference->median() > 0)
            std::printf(", %.1f × the bare window", median() / reference->median());
        std::printf("\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Server server = startServer();
    if (!server.display) {
        std::fprintf(stderr, "StartupBench: cannot start Xvfb\n");
        // Xvfb may be running even though no connection was made, so it is stopped here too.
        stopServer(server);
        return 1;
    }
    Series bare{"bare SDL window (reference)", {}};
    Series app{"window appears after the program starts", {}};
    Series appPolicySet{"  the same with OMP_WAIT_POLICY already set", {}};
    Series earlier{"  an earlier build's window", {}};
    Series earlierPolicySet{"  the earlier build with OMP_WAIT_POLICY already set", {}};
    // The entries point at the series above, so the copy of each tuple made in the loop still adds
    // its time to the right one.
    std::vector<std::tuple<Series*, const char*, bool>> programs = {{&bare, BARE_WINDOW_EXECUTABLE, false},
                                                                    {&app, QUELMORAVINT_EXECUTABLE, false},
                                                                    {&appPolicySet, QUELMORAVINT_EXECUTABLE, true}};
    if (argc > 2) {
        programs.emplace_back(&earlier, argv[2], false);
        programs.emplace_back(&earlierPolicySet, argv[2], true);
    }
    bool failed = false;
    // Interleaved, so that all three meet the same load.
    for (int i = 0; i < starts && !failed; ++i) {
        for (auto [series, program, policy] : programs) {
            const std::optional<double> seconds = timeStart(server, program, policy);
            if (!seconds) {
                std::fprintf(stderr, "StartupBench: no window from %s\n", program);
                // The break leaves this round and the flag ends the outer loop. Times gathered so
                // far are still printed, and the exit status becomes 1.
                failed = true;
                break;
            }
            series->seconds.push_back(*seconds);
        }
    }
    stopServer(server);
    bare.print(nullptr);
    app.print(&bare);
    appPolicySet.print(&bare);
    if (argc > 2) {
        earlier.print(&bare);
        earlierPolicySet.print(&bare);
    }
    return failed ? 1 : 0;
}
