// Draws every screen and sheet of the application in every language, light and
// dark, from sample data, into PNG files for a person to look at:
//
//   screen_pictures FOLDER [--languages all|CODE,...] [--appearances light,dark]
//
// What it draws: the menu-bar label; the panel with one, two and three fans
// and with the helper missing; the update banner; the onboarding sheet; every
// section of the main window (at the window's size and whole), the profile
// editor, the overview's install card; the problem-report sheet in each state,
// alone and in the main window; a profile and an application named with 240
// characters, and the focus rings that Tab shows. Files are named after what they show, the
// language and the appearance ("overview-de-dark.png"). It runs on the
// offscreen platform with a private home, draws with the built bundle's
// resources (MORVANE_RESOURCES names others), and ends with 1 when a picture
// could not be drawn or written.
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "Quellis/l10n/L10n.h"
#include "tests/screens/pictures/PictureSets.h"

namespace {

using morvane::Appearance;
using morvane::pictures::Album;
using morvane::pictures::Look;

const char* const usage =
    "usage: screen_pictures FOLDER [--languages all|CODE,...] [--appearances light,dark]\n"
    "Draws every screen and sheet in every language (or those named), light and dark, into FOLDER.\n";

struct Request {
    QString folder;
    std::vector<std::string> languages;
    std::vector<Appearance> appearances;
};

QStringList split(const QString& list) { return list.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts); }

// The request, or none (with a line saying why) when the arguments do not make one.
std::optional<Request> read(const QStringList& arguments) {
    Request request;
    QString languages = "all";
    QString appearances = "light,dark";
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if ((argument == "--languages" || argument == "--appearances") && i + 1 < arguments.size()) {
            (argument == "--languages" ? languages : appearances) = arguments[++i];
        } else if (!argument.startsWith("-") && request.folder.isEmpty()) {
            request.folder = argument;
        } else {
            std::fprintf(stderr, "screen_pictures: unexpected argument %s\n", qPrintable(argument));
            return std::nullopt;
        }
    }
    if (request.folder.isEmpty()) return std::nullopt;
    const std::vector<std::string> known = L10n::languages();
    if (languages.trimmed() == "all") {
        request.languages = known;
    } else {
        for (const QString& code : split(languages)) {
            if (std::find(known.begin(), known.end(), code.toStdString()) == known.end()) {
                std::fprintf(stderr, "screen_pictures: no language %s\n", qPrintable(code));
                return std::nullopt;
            }
            request.languages.push_back(code.toStdString());
        }
    }
    for (const QString& name : split(appearances)) {
        if (name != "light" && name != "dark") {
            std::fprintf(stderr, "screen_pictures: no appearance %s (light or dark)\n", qPrintable(name));
            return std::nullopt;
        }
        request.appearances.push_back(name == "dark" ? Appearance::dark : Appearance::light);
    }
    if (request.languages.empty() || request.appearances.empty()) return std::nullopt;
    return request;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    // Nothing touches the user's files or display.
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    // The texts, fonts and symbols of the built bundle, unless told otherwise.
    setenv("MORVANE_RESOURCES", MORVANE_BUNDLE_DIR "/Contents/Resources", 0);
    QApplication application(argc, argv);

    const auto request = read(QApplication::arguments());
    if (!request) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!QDir().mkpath(request->folder)) {
        std::fprintf(stderr, "screen_pictures: cannot make %s\n", qPrintable(request->folder));
        return 1;
    }

    morvane::Theme::registerFonts();
    morvane::kit::useInterfaceFont();
    morvane::kit::useThemedStyle();
    Album album(request->folder);
    morvane::pictures::drawMenuBarLabels(album);
    for (const std::string& language : request->languages)
        for (const Appearance appearance : request->appearances) {
            const Look look{language, appearance};
            morvane::pictures::drawShell(album, look);
            morvane::pictures::drawSections(album, look);
            morvane::pictures::drawReport(album, look);
            morvane::pictures::drawLongNamesAndFocus(album, look);
        }
    L10n::set(std::nullopt);
    QApplication::setPalette(QPalette());

    for (const QString& name : album.failed())
        std::fprintf(stderr, "screen_pictures: not drawn: %s\n", qPrintable(name));
    std::printf("screen_pictures: %d pictures in %s, %zu not drawn\n", album.written(), qPrintable(request->folder),
                album.failed().size());
    return album.failed().empty() ? 0 : 1;
}
