/*
 * Captures an X display's root window as a QImage and finds vertically tinted runs in a column of
 * a picture. grabScreen reads the whole screen in one request and copies the reply's pixels, so
 * the image outlives the freed reply; any failure gives a null image. tintedStretches compares
 * each pixel of one column with the picture's pixel at (1, 1) and reports the runs whose heights
 * fall in a range.
 */
#include "tests/e2e/desktop/Screen.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace e2e {

QImage grabScreen(const std::string& display) {
    int number = 0;
    // xcb_connect also gives the screen number named in the display string, such as 0 for ":99".
    xcb_connection_t* connection = xcb_connect(display.c_str(), &number);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return {};
    }
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection, xcb_disconnect);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return {};
    const xcb_screen_t* screen = screens.data;
    // Only depth 24 is read, since the copy below assumes 32-bit pixels.
    if (screen->root_depth != 24) return {};
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                      screen->width_in_pixels, screen->height_in_pixels, ~0u);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection, cookie, nullptr), std::free);
    if (!reply) return {};
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    // A reply shorter than four bytes a pixel would make QImage read past its data.
    if (xcb_get_image_data_length(reply.get()) < width * height * 4) return {};
    // Depth 24 in 32-bit pixels, blue first: the layout of QImage's RGB32.
    return QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32).copy();
}

namespace {

bool apart(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24;
}

}  // namespace

std::vector<Stretch> tintedStretches(const QImage& picture, int x, int minimum, int maximum) {
    std::vector<Stretch> runs;
    if (picture.isNull() || x < 0 || x >= picture.width()) return runs;
    const QRgb background = picture.pixel(1, 1);
    int start = -1;
    // Scanning one row past the end closes a run that reaches the bottom; a run from y 40 to 61
    // ends at 62, height 22, kept only if 22 lies between minimum and maximum.
    for (int y = 0; y <= picture.height(); ++y) {
        const bool tinted = y < picture.height() && apart(picture.pixel(x, y), background);
        if (tinted && start < 0) start = y;
        if (!tinted && start >= 0) {
            const int height = y - start;
            if (height >= minimum && height <= maximum) runs.push_back({start, height});
            start = -1;
        }
    }
    return runs;
}

}  // namespace e2e
