// The application on a plain X display, without a compositor (nothing can be
// drawn translucent there): a drop-down list opened by a click shows its
// entries, and the panel has round corners and its 1-point border, in the
// light and the dark appearance.
#include <gtest/gtest.h>

#include <algorithm>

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

// The box of everything that differs between two pictures of the screen.
std::optional<Rect> changed(const QImage& before, const QImage& after) {
    int left = after.width(), top = after.height(), right = -1, bottom = -1;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// The first picker of a section: the settings page's menu-bar choice, or the
// rules page's profile on power, inside a card that fades while the rules are off.
void expectAnOpenedListShowsItsEntries(const std::string& appearance, int section) {
    SCOPED_TRACE(appearance + " in section " + std::to_string(section));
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

    const QImage before = grabScreen(session.display(), session.sessionEnvironment().at("XAUTHORITY"));
    std::optional<Rect> list;
    QImage opened;
    ASSERT_TRUE(eventually([&] {
        session.click(window->x + picker->centreX(), window->y + picker->centreY());
        return eventually(
            [&] {
                opened = grabScreen(session.display(), session.sessionEnvironment().at("XAUTHORITY"));
                list = changed(before, opened);
                return list && list->height > 2 * picker->height;
            },
            3s);
    })) << "no list opened";
    const QImage shown = opened.copy(list->x, list->y, list->width, list->height);
    session.keep(opened, "dropdown-open-" + appearance + "-" + std::to_string(section));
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
    EXPECT_LT(black, all / 10) << "see " << session.keep(shown, "dropdown-list-" + appearance);
    EXPECT_GT(text, all / 100) << "no entries to read; see " << session.keep(shown, "dropdown-list-" + appearance);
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

}  // namespace
}  // namespace e2e
