#pragma once
// What a person sees on a test's private display: pictures of the screen
// taken through the X server, and the places in them where the application
// marks its choice (the tinted row of the selected profile or section).

#include <QImage>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// The whole screen of the display (":N"), connected with its cookie from the X
// authority file; a null image when it cannot be read.
QImage grabScreen(const std::string& display, const std::filesystem::path& authority);

// Stretches of the column x, from top to bottom, whose colour stands clearly
// apart from the picture's background (its colour at the top left corner) and
// that are between minimum and maximum pixels high: a tinted row of a list,
// not a line, a bar or the faint fill of a tile.
struct Stretch {
    int top = 0;
    int height = 0;
};
// difference: how far (the sum over red, green and blue) a pixel lies from the
// background to count; a small one finds the flat tile of a disabled button.
std::vector<Stretch> tintedStretches(const QImage& picture, int x, int minimum = 14, int maximum = 60,
                                     int difference = 24);

// The windows xdotool finds on the session's display (its DISPLAY and
// XAUTHORITY) with the search arguments ("--class", "trayer"), where they are.
std::vector<Rect> findWindows(const std::map<std::string, std::string>& session,
                              const std::vector<std::string>& search);
// The application's tray item on that display, once the tray host holds it.
std::optional<Rect> trayItem(const std::map<std::string, std::string>& session);

}  // namespace e2e
