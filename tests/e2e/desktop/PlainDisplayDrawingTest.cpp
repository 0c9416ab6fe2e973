// The application on a plain X display, without a compositor (nothing can be
// drawn translucent there): a drop-down list opened by a click shows its
// entries, and the panel has round corners and its 1-point border, in the
// light and the dark appearance.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/e2e/support/DesktopSession.h"

namespace e2e {
namespace {

// Opens the main window from the panel's "menu.open" and shows a section
// from the sidebar: the tinted row is the section shown, the rows lie 4
// points apart (overview, profiles, sensors, rules, settings).
std::optional<Rect> openSection(DesktopSession& session, int section) {
    const auto panel = session.openPanel();
    if (!panel) return std::nullopt;
    session.click(panel->x + 30, panel->y + panel->height - 24);
    std::optional<Rect> window;
    if (!eventually([&] { return (window = session.mainWindow()).has_value(); }, 10s)) return std::nullopt;
    const int column = 170;
    std::vector<Stretch> runs;
    if (!eventually([&] { return (runs = tintedStretches(session.picture(*window), column)).size() == 1; }))
        return std::nullopt;
    const int top = runs[0].top + section * (runs[0].height + 4);
    if (!eventually([&] {
            session.click(window->x + 60, window->y + top + runs[0].height / 2);
            return eventually(
                [&] {
                    const auto now = tintedStretches(session.picture(*window), column);
                    return now.size() == 1 && std::abs(now[0].top - top) <= 2;
                },
                3s);
        }))
        return std::nullopt;
    return window;
}

bool apart(QRgb a, QRgb b, int by = 24) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > by;
}

// The first picker of the page, found as a person sees it: a box about 200
// to 220 points wide whose top and bottom edges are straight lines, each of
// one colour set apart from what lies above it, 18 to 34 points apart and
// with the same ends. On the dark page a rounded corner's shaded pixels fall
// off each end of an edge's line.
std::optional<Rect> firstPicker(const QImage& page) {
    struct Edge {
        int y, left, right;
    };
    std::vector<Edge> edges;
    for (int y = 1; y < page.height(); ++y) {
        for (int x = 0, start = -1; x <= page.width(); ++x) {
            const bool on = x < page.width() && apart(page.pixel(x, y), page.pixel(x, y - 1)) &&
                            (start < 0 || !apart(page.pixel(x, y), page.pixel(start, y), 12));
            if (on && start < 0) start = x;
            if (!on && start >= 0) {
                if (x - start >= 190 && x - start <= 222) edges.push_back({y, start, x});
                start = on ? x : -1;
            }
        }
    }
    for (const Edge& top : edges)
        for (const Edge& bottom : edges)
            if (bottom.y - top.y >= 18 && bottom.y - top.y <= 34 && std::abs(bottom.left - top.left) <= 2 &&
                std::abs(bottom.right - top.right) <= 2)
                return Rect{top.left, top.y, top.right - top.left, bottom.y - top.y};
    return std::nullopt;
}

// The drop-down list of a picker: a window of the application's own, as wide
// as the picker or a little wider, and taller than two pickers.
std::optional<Rect> openedList(DesktopSession& session, const Rect& picker) {
    for (const Rect& window :
         findWindows(session.sessionEnvironment(), {"--onlyvisible", "--class", "MorvaneFanControl"}))
        if (window.width >= picker.width - 4 && window.width <= picker.width + 80 && window.height > 2 * picker.height)
            return window;
    return std::nullopt;
}

// The first picker of a section: the settings page's menu-bar choice, or the
// rules page's profile on power, inside a card that fades while the rules are off.
void expectAnOpenedListShowsItsEntries(const std::string& appearance, int section) {
    const std::string name = appearance + "-" + std::to_string(section);
    SCOPED_TRACE(name);
    DesktopSession session(Json{{"appearance", appearance}, {"rules", {{"enabled", true}, {"apps", Json::array()}}}});
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
    const auto window = openSection(session, section);
    ASSERT_TRUE(window) << session.appLog();
    const QImage page = session.picture(*window);
    session.keep(page, "dropdown-page-" + appearance);
    const auto picker = firstPicker(page);
    ASSERT_TRUE(picker) << "no picker found; see " << session.keep(page, "dropdown-unread-" + appearance);
    // Drawn in the page's appearance: its fill, just inside the top edge and
    // above the text, is dark on the dark page and light on the light one.
    for (const int across : {1, 2, 3}) {
        const int lightness = QColor(page.pixel(picker->x + picker->width * across / 4, picker->y + 3)).lightness();
        EXPECT_EQ(lightness < 128, appearance == "dark")
            << "a picker of the other appearance; see " << session.keep(page, "dropdown-picker-" + appearance);
    }

    // Sampled as soon as the list's window is there: the user reads it at once.
    std::optional<Rect> list;
    ASSERT_TRUE(eventually([&] {
        session.click(window->x + picker->centreX(), window->y + picker->centreY());
        return eventually([&] { return (list = openedList(session, *picker)).has_value(); }, 3s);
    })) << "no list opened";
    const QImage opened = grabScreen(session.display(), session.sessionEnvironment().at("XAUTHORITY"));
    const QImage shown = opened.copy(list->x, list->y, list->width, list->height);
    session.keep(opened, "dropdown-open-" + name);
    // Its entries: text set apart from the list's fill, and the fill itself
    // not black (the window's dark background is not black either).
    const QRgb fill = shown.pixel(shown.width() - 3, shown.height() / 2);
    int black = 0, text = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            black += std::max({qRed(p), qGreen(p), qBlue(p)}) < 12;
            text += apart(p, fill, 150);
        }
    const int all = shown.width() * shown.height();
    EXPECT_LT(black, all / 10) << "see " << session.keep(shown, "dropdown-list-" + name);
    EXPECT_GT(text, all / 100) << "no entries to read; see " << session.keep(shown, "dropdown-list-" + name);
}

TEST(DesktopEndToEnd, DropDownListOpenedByAClickShowsItsEntries) {
    for (const int section : {4, 3})
        for (const char* appearance : {"light", "dark"}) expectAnOpenedListShowsItsEntries(appearance, section);
}

TEST(DesktopEndToEnd, PanelHasRoundCornersAndALineBorderOnAPlainDisplay) {
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        DesktopSession session(Json{{"appearance", appearance}});
        session.launch();
        ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
        const auto panel = session.openPanel();
        ASSERT_TRUE(panel) << session.appLog();
        // Drawn once the row of the profile in force is tinted: the one tinted
        // stretch of a row's height (the temperature tiles above it, tinted
        // too on the dark panel, are taller).
        QImage picture;
        ASSERT_TRUE(eventually([&] {
            picture = session.picture(*panel);
            return tintedStretches(picture.copy(6, 6, panel->width - 12, panel->height - 12), 194, 14, 40).size() == 1;
        })) << "see "
            << session.keep(picture, std::string("panel-unread-") + appearance);
        session.keep(picture, std::string("panel-") + appearance);
        const QImage screen = grabScreen(session.display(), session.sessionEnvironment().at("XAUTHORITY"));
        const QRgb inside = picture.pixel(8, panel->height / 2);
        // The corner shows what lies behind the panel, not the panel's fill.
        EXPECT_TRUE(apart(picture.pixel(0, 0), inside)) << "a square corner";
        EXPECT_FALSE(apart(picture.pixel(0, 0), screen.pixel(panel->x - 1, panel->y)));
        // The edges are the border's line, set apart from the fill on either appearance.
        for (const QPoint edge : {QPoint(0, panel->height / 2), QPoint(panel->width - 1, panel->height / 2),
                                  QPoint(panel->width / 2, panel->height - 1)})
            EXPECT_TRUE(apart(picture.pixel(edge), inside)) << "no border at " << edge.x() << "," << edge.y();
    }
}

// Whether a picture shows something to read: not all of one colour, and not
// mostly black (the application's darkest fill is not black).
bool showsContents(const QImage& picture) {
    if (picture.isNull()) return false;
    const QRgb first = picture.pixel(0, 0);
    bool varied = false;
    int black = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            varied = varied || apart(p, first, 60);
            black += std::max({qRed(p), qGreen(p), qBlue(p)}) < 12;
        }
    return varied && black < picture.width() * picture.height() / 2;
}

// The pop-ups a person opens: the rules' "Add Running App" menu and "Choose
// App…" dialog, the profiles list's file menu and its export dialog. Each
// shows its contents within a second of its window being there.
void expectPopUpsDrawn(const std::string& appearance) {
    SCOPED_TRACE(appearance);
    DesktopSession session(Json{{"appearance", appearance}});
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
    auto window = openSection(session, 3);
    ASSERT_TRUE(window) << session.appLog();

    const auto shown = [&] {
        return findWindows(session.sessionEnvironment(), {"--onlyvisible", "--class", "MorvaneFanControl"});
    };
    std::vector<Rect> before = shown();
    // A window of the application's that was not there before.
    const auto opened = [&]() -> std::optional<Rect> {
        for (const Rect& w : shown()) {
            const bool old = std::any_of(before.begin(), before.end(), [&](const Rect& b) {
                return b.x == w.x && b.y == w.y && b.width == w.width && b.height == w.height;
            });
            if (!old) return w;
        }
        return std::nullopt;
    };
    // Opens a pop-up by a click at x, y of the window and samples it until a
    // second has passed since its window showed.
    const auto expectDrawn = [&](int x, int y, const std::string& name) {
        SCOPED_TRACE(name);
        std::optional<Rect> popup;
        session.click(window->x + x, window->y + y);
        ASSERT_TRUE(eventually([&] { return (popup = opened()).has_value(); }, 10s))
            << "nothing opened; see " << session.keep(session.picture(*window), name + "-unopened");
        QImage picture;
        const bool drawn = eventually([&] { return showsContents(picture = session.picture(*popup)); }, 1s);
        EXPECT_TRUE(drawn) << "one colour after a second; see " << session.keep(picture, name);
        session.keep(picture, name);
        session.key("Escape");
        EXPECT_TRUE(eventually([&] { return !opened().has_value(); }, 10s)) << "it stays open";
    };

    // The rules' switch on, so that the apps card takes clicks.
    session.click(window->x + 1022, window->y + 100);
    std::this_thread::sleep_for(500ms);
    expectDrawn(370, 352, "popup-add-running-app-" + appearance);
    expectDrawn(558, 352, "popup-choose-app-" + appearance);

    // The sidebar's rows lie 36 points apart from the overview's at 88.
    session.click(window->x + 60, window->y + 124);
    std::this_thread::sleep_for(500ms);
    before = shown();
    expectDrawn(420, window->height - 22, "popup-file-menu-" + appearance);

    // A tooltip: the pointer rests on a profile chip of the overview.
    session.click(window->x + 60, window->y + 88);
    std::this_thread::sleep_for(500ms);
    before = shown();
    std::optional<Rect> tip;
    for (int step = 0; step < 3 && !tip; ++step) {
        session.xdotool({"mousemove", std::to_string(window->x + 300 + step), std::to_string(window->y + 115)});
        eventually([&] { return (tip = opened()).has_value(); }, 3s);
    }
    ASSERT_TRUE(tip) << "no tooltip; see "
                     << session.keep(session.picture(*window), "popup-tooltip-unopened-" + appearance);
    QImage picture;
    EXPECT_TRUE(eventually([&] { return showsContents(picture = session.picture(*tip)); }, 1s))
        << "one colour after a second; see " << session.keep(picture, "popup-tooltip-" + appearance);
    session.keep(picture, "popup-tooltip-" + appearance);
}

TEST(DesktopEndToEnd, PopUpsShowTheirContentsWithinASecond) {
    for (const char* appearance : {"light", "dark"}) expectPopUpsDrawn(appearance);
}

}  // namespace
}  // namespace e2e
