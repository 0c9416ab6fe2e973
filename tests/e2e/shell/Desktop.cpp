/*
 * Starts a private X server (Xvfb) on a free display and the trayer tray host on it, then finds
 * windows, clicks and types there through xdotool. The constructor's steps depend on each other:
 * pick the display, start Xvfb, wait for its socket, start trayer, and wait until xdotool finds
 * trayer's window. Every later call runs xdotool with DISPLAY set to that display, and search and
 * geometry parse its text output. The destructor stops trayer before Xvfb.
 */
#include "tests/e2e/shell/Desktop.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace e2e {

Desktop::Desktop() {
    // Starts at 70 and skips any number with a lock file or socket, so with :70 taken the display
    // is :71.
    int number = 70;
    while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    display_ = ":" + std::to_string(number);
    xvfb_ = std::make_unique<Process>(XVFB_PROGRAM,
                                      std::vector<std::string>{display_, "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                                      Process::Options{});
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // The wait also ends when Xvfb exits; the second running() check tells an appeared socket from
    // a dead server.
    if (!eventually([&] { return std::filesystem::exists(socket) || !xvfb_->running(); }) || !xvfb_->running())
        throw std::runtime_error("Xvfb did not start on " + display_);
    trayer_ = std::make_unique<Process>(
        TRAYER_PROGRAM,
        std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"},
        Process::Options{{{"DISPLAY", display_}}, std::nullopt, {}});
    // Trayer counts as started once xdotool finds a window of class trayer.
    if (!eventually([&] { return !search({"--class", "trayer"}).empty(); }))
        throw std::runtime_error("trayer did not start on " + display_);
}

Desktop::~Desktop() {
    // Trayer goes first, while its display still exists.
    trayer_.reset();
    xvfb_.reset();
}

Result Desktop::xdotool(const std::vector<std::string>& arguments) {
    return run(XDOTOOL_PROGRAM, arguments, {{"DISPLAY", display_}}, 10s);
}

std::vector<std::string> Desktop::search(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"search"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const Result found = xdotool(all);
    std::vector<std::string> windows;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) windows.push_back(line);
    return windows;
}

std::optional<WindowGeometry> Desktop::geometry(const std::string& window) {
    const Result shown = xdotool({"getwindowgeometry", "--shell", window});
    if (shown.status != 0) return std::nullopt;
    WindowGeometry g;
    std::istringstream lines(shown.output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        // atoi gives 0 for a malformed value, and an absent key leaves its field 0; "WIDTH=320"
        // sets width to 320.
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

void Desktop::click(int x, int y) {
    // Two xdotool runs: the click lands wherever the pointer was moved.
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    xdotool({"click", "1"});
}

void Desktop::keys(const std::vector<std::string>& names) {
    // 80 ms between keys.
    std::vector<std::string> arguments{"key", "--delay", "80"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    xdotool(arguments);
}

}  // namespace e2e
