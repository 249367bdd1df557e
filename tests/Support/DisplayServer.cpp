/*
 * Starts a private Xvfb process for a test and acts on it as a user and a second X client would.
 * The constructor forks the server and reads its display number from a pipe; connect() then opens
 * the connection that the window, input and picture methods use without checking it, so it must
 * have succeeded first. Windows are looked up by title on each call, and input goes through the
 * XTest extension. The destructor and kill() both close the connection, end the server and reap
 * it.
 */
#include "DisplayServer.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGImageCodec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

// Last: the X headers define macros that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// The X and SDL libraries keep process-lifetime allocations that are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by its fixed name. Each entry drops leaks whose stack has a
    // matching module, file or function name, so a leak of the tests that passes through one of
    // these libraries is dropped as well.
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXext\nleak:libXi\nleak:libXcursor\n"
           "leak:libXrandr\nleak:libGLX\nleak:libGL\nleak:libEGL\nleak:libLLVM\nleak:_dl_\n";
}

namespace {
constexpr int kStartTimeoutMs = 30000;

// In the forked child: the server must not outlive a test that crashes, nor hold the test's
// output open (a test runner waits for that output to close).
void detachServer(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died between the fork and the prctl call, and then the death signal
    // would never come. A changed parent id shows that case.
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) return;
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // If one of the standard streams was closed, open may have returned its number. Closing it
    // then would undo the redirection just made.
    if (null > STDERR_FILENO) close(null);
}

// Rounds to the nearest pixel: 10.4 gives 10 and 10.5 gives 11. This holds for values from zero
// up, since the cast cuts towards zero.
int coordinate(CGFloat value) { return static_cast<int>(value + 0.5); }
}  // namespace

std::string DisplayServer::find(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // The comparison includes the end of the string, so an empty last entry is tried too; an empty
    // entry means the current directory. The loop ends because start becomes size + 1 after the
    // last entry.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// The server picks a free display number itself and reports it through -displayfd.
DisplayServer::DisplayServer(const std::string& binary) {
    int fds[2];
    // Close-on-exec keeps both ends out of programs started elsewhere in the process. The child
    // lifts it again for the write end alone, just before exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // Only async-signal-safe calls after the fork: the test process has threads.
    const std::string fd = std::to_string(fds[1]);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        detachServer(parent);
        fcntl(fds[1], F_SETFD, 0);
        execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1000x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, the server holds the last write end. If it dies early, the
    // read sees the end of the pipe at once instead of waiting for the timeout.
    close(fds[1]);
    std::string number;
    pollfd watch{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&watch, 1, kStartTimeoutMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // The server writes its number and a newline, so "99\n" becomes ":99".
    if (!number.empty()) name_ = ":" + number;
}

DisplayServer::~DisplayServer() {
    if (display_) XCloseDisplay(display_);
    // The id is -1 after a failed fork or after kill(). It must not reach the signal call, where
    // -1 addresses every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool DisplayServer::connect() {
    // Repeated calls keep the connection already open, and a server that never reported a number
    // is not tried.
    if (!display_ && !name_.empty()) display_ = XOpenDisplay(name_.c_str());
    return display_ != nullptr;
}

unsigned long DisplayServer::windowNamed(const std::string& title) const {
    const Window root = DefaultRootWindow(display_);
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only direct children of the root are searched. The title must match in full, and a window
    // that is not on screen is passed over.
    if (!XQueryTree(display_, root, &rootReturn, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (!XFetchName(display_, children[i], &name) || !name) continue;
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

CGRect DisplayServer::windowFrame(const std::string& title) const {
    const Window window = windowNamed(title);
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display_, window, &attributes)) return CGRect::zero();
    int x = 0, y = 0;
    Window child = 0;
    // The window's own corner is translated to the root, which gives the place of its content
    // without any border.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return CGRect{static_cast<CGFloat>(x), static_cast<CGFloat>(y), static_cast<CGFloat>(attributes.width),
                  static_cast<CGFloat>(attributes.height)};
}

bool DisplayServer::destroyWindow(const std::string& title) {
    const Window window = windowNamed(title);
    if (!window) return false;
    XDestroyWindow(display_, window);
    // XSync waits until the server has handled the request, so the window is gone when this
    // returns.
    XSync(display_, False);
    return true;
}

bool DisplayServer::askToClose(const std::string& title) {
    const Window window = windowNamed(title);
    if (!window) return false;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    request.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That client decides whether to close, so true means only that the request was sent.
    XSendEvent(display_, window, False, NoEventMask, &request);
    XSync(display_, False);
    return true;
}

void DisplayServer::kill() {
    // Our own connection would only report the loss; the server's end is what is wanted.
    if (display_) XCloseDisplay(display_);
    // Cleared so that the destructor does not close the connection a second time; the id below is
    // reset for the same reason.
    display_ = nullptr;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void DisplayServer::moveTo(const CGPoint& point) {
    // Screen -1 means the one the pointer is on. The flush sends the event but does not wait for
    // the application to react.
    XTestFakeMotionEvent(display_, -1, coordinate(point.x), coordinate(point.y), CurrentTime);
    XFlush(display_);
}

void DisplayServer::press(const CGPoint& point) {
    // XTest button events carry no position, so the pointer has to be there first. A release at
    // another point than the press ends a drag.
    moveTo(point);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XFlush(display_);
}

void DisplayServer::release(const CGPoint& point) {
    moveTo(point);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
}

void DisplayServer::click(const CGPoint& point) {
    press(point);
    release(point);
}

void DisplayServer::holdControl(bool down) {
    // Key codes depend on the server's keyboard map, so the code is looked up from the key's name.
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym("Control_L"));
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
}

void DisplayServer::wheel(const CGPoint& point, int steps) {
    moveTo(point);
    // Buttons 4 and 5 are the wheel turned away from and towards the user.
    const unsigned button = steps > 0 ? 4 : 5;
    // One wheel step is a press and release of the button: -3 sends button 5 three times, and 0
    // only moves the pointer.
    for (int i = 0; i < std::abs(steps); ++i) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    XFlush(display_);
}

long DisplayServer::pixelAt(const CGPoint& point) const {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), coordinate(point.x), coordinate(point.y), 1, 1,
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    // The mask leaves the 24 colour bits, so a colour that was read can never equal the -1 of a
    // failure.
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return pixel;
}

bool DisplayServer::saveScreenshot(const CGRect& frame, const std::string& path) const {
    XSync(display_, False);
    const int w = coordinate(frame.size.width), h = coordinate(frame.size.height);
    // The rectangle must also lie within the 1024 by 1000 screen: XGetImage raises an X error
    // outside it, and Xlib's default handler ends the process.
    if (w <= 0 || h <= 0) return false;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), coordinate(frame.origin.x),
                              coordinate(frame.origin.y), w, h, AllPlanes, ZPixmap);
    if (!image) return false;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // The pixel is split into bytes from the top: 0x1450C8 gives 20, 80, 200. Alpha is set
            // to opaque because the screen has none.
            out[0] = (pixel >> 16) & 0xff;
            out[1] = (pixel >> 8) & 0xff;
            out[2] = pixel & 0xff;
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    auto png = CGImageCodec::encodePNG(*CGImage::create(w, h, std::move(rgba)));
    if (!png) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // The stream's state covers both the opening and the write, so a path that cannot be written
    // gives false.
    return static_cast<bool>(file);
}
