/*
 * Takes pictures of an X display over xcb and reads them. cookieFor pulls the display's
 * MIT-MAGIC-COOKIE-1 from an X authority file for grabScreen to connect with. tintedStretches
 * scans one pixel column of such a picture for tinted runs. findWindows and trayItem locate
 * windows by running xdotool, then xwininfo, with the session's environment.
 */
#include "tests/e2e/support/Screen.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "tests/support/ChildProcess.h"

namespace e2e {

using namespace std::chrono_literals;

namespace {

// The MIT-MAGIC-COOKIE-1 of the display in an X authority file: records of
// family (2 bytes), then address, display number, name and data, each as a
// 2-byte big-endian length and its bytes.
std::string cookieFor(const std::filesystem::path& authority, const std::string& display) {
    std::ifstream file(authority, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The display number lies between ':' and '.': ":3.0" gives "3". For ":3", find('.') is npos,
    // so the length is huge and substr takes the rest, which is also "3".
    const std::string number = display.substr(display.find(':') + 1, display.find('.') - display.find(':') - 1);
    std::size_t at = 0;
    const auto field = [&](std::string& out) {
        if (at + 2 > bytes.size()) return false;
        const std::size_t length =
            (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
        if (at + 2 + length > bytes.size()) return false;
        out = bytes.substr(at + 2, length);
        at += 2 + length;
        return true;
    };
    // One record per pass; a truncated record ends the scan. Without a match the result is empty,
    // and grabScreen then connects without auth info.
    while (at + 2 <= bytes.size()) {
        at += 2;  // the family
        std::string address, recordNumber, name, data;
        if (!field(address) || !field(recordNumber) || !field(name) || !field(data)) break;
        // The address is not compared, so the first record with this display number and method
        // wins.
        if (recordNumber == number && name == "MIT-MAGIC-COOKIE-1") return data;
    }
    return {};
}

}  // namespace

QImage grabScreen(const std::string& display, const std::filesystem::path& authority) {
    int number = 0;
    std::string secret = cookieFor(authority, display);
    std::string method = "MIT-MAGIC-COOKIE-1";
    xcb_auth_info_t auth{static_cast<int>(method.size()), method.data(), static_cast<int>(secret.size()),
                         secret.data()};
    xcb_connection_t* connection =
        xcb_connect_to_display_with_auth_info(display.c_str(), secret.empty() ? nullptr : &auth, &number);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return {};
    }
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection, xcb_disconnect);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Step the roots iterator to that screen; rem reaching zero means the display has no such
    // screen.
    for (int i = 0; i < number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return {};
    const xcb_screen_t* screen = screens.data;
    // Only 24-bit depth is read, because the copy below assumes 32-bit pixels.
    if (screen->root_depth != 24) return {};
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                      screen->width_in_pixels, screen->height_in_pixels, ~0u);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection, cookie, nullptr), std::free);
    if (!reply) return {};
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    // Four bytes per pixel are needed: a 1920×1080 screen needs 8,294,400 bytes, and less gives a
    // null image.
    if (xcb_get_image_data_length(reply.get()) < width * height * 4) return {};
    // Depth 24 in 32-bit pixels, blue first: the layout of QImage's RGB32.
    return QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32).copy();
}

namespace {

// Sum of the absolute channel differences, strictly above the limit. For example, (200,200,200)
// against (180,190,200) gives 20+10+0 = 30, which is apart for difference 24.
bool apart(QRgb a, QRgb b, int difference) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > difference;
}

}  // namespace

std::vector<Stretch> tintedStretches(const QImage& picture, int x, int minimum, int maximum, int difference) {
    std::vector<Stretch> runs;
    if (picture.isNull() || x < 0 || x >= picture.width()) return runs;
    // The background is sampled at (1,1), one pixel in from the corner.
    const QRgb background = picture.pixel(1, 1);
    int start = -1;
    // The loop runs one row past the bottom, counted as untinted, so a run reaching the last row
    // is still closed. For example, tinted rows 10 to 29 close at y = 30 with height 20, which is
    // kept with the defaults 14 to 60.
    for (int y = 0; y <= picture.height(); ++y) {
        const bool tinted = y < picture.height() && apart(picture.pixel(x, y), background, difference);
        if (tinted && start < 0) start = y;
        if (!tinted && start >= 0) {
            const int height = y - start;
            if (height >= minimum && height <= maximum) runs.push_back({start, height});
            start = -1;
        }
    }
    return runs;
}

std::vector<Rect> findWindows(const std::map<std::string, std::string>& session,
                              const std::vector<std::string>& search) {
    std::vector<std::string> arguments{"search"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    const testsupport::Result found = testsupport::run("/usr/bin/xdotool", arguments, session, 20s);
    std::vector<Rect> result;
    std::istringstream ids(found.output);
    for (std::string id; std::getline(ids, id);) {
        // xdotool prints one decimal window id per line; blank or other lines are skipped.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        // xwininfo, not xdotool's geometry: inside a window manager's frame
        // xdotool adds the window's place in the frame twice.
        const testsupport::Result info = testsupport::run("/usr/bin/xwininfo", {"-id", id}, session, 20s);
        if (info.status != 0) continue;
        Rect window;
        int fields = 0;
        std::istringstream lines(info.output);
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            // The name is the text between the leading spaces and the first colon, and atoi reads
            // the number after it: "  Width: 24" gives Width 24.
            const std::string name = line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
            const int value = std::atoi(line.c_str() + colon + 1);
            if (name == "Absolute upper-left X") window.x = value, ++fields;
            if (name == "Absolute upper-left Y") window.y = value, ++fields;
            if (name == "Width") window.width = value, ++fields;
            if (name == "Height") window.height = value, ++fields;
        }
        // Only windows with all four values read are kept.
        if (fields == 4) result.push_back(window);
    }
    return result;
}

std::optional<Rect> trayItem(const std::map<std::string, std::string>& session) {
    // The item is the application's small window docked inside the tray host.
    // Only a viewable one: a click on an item not yet mapped goes nowhere.
    for (const auto& window : findWindows(session, {"--onlyvisible", "--class", "MorvaneFanControl"}))
        if (window.width > 0 && window.width <= 64 && window.height > 0 && window.height <= 64 && window.y < 30)
            return window;
    return std::nullopt;
}

}  // namespace e2e
