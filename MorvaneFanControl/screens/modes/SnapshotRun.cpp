/*
 * Drives a screenshot run in two passes. The first renders every language shot in each language;
 * the second renders the overview shot for every theme in each theme language, and all PNGs go
 * into one folder. The Job supplies the views, the rendering and the output lines, so run can be
 * driven by any callbacks. L10n and Theme are global state: each loop sets them before asking for
 * a view, and run resets both at the end.
 */
#include <system_error>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/modes/ModeLines.h"
#include "MorvaneFanControl/screens/modes/PngFile.h"
#include "MorvaneFanControl/screens/modes/Snapshots.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::Snapshots {

const std::vector<Shot>& languageShots() {
    // Built once and kept, so the returned reference stays valid. The four screens share 1100 ×
    // 760 points at scale 1. The menu is 320 points wide, as high as its content, and drawn at
    // scale 2, so it is 640 pixels wide.
    static const std::vector<Shot> shots{
        {"overview", 1100, 760, 1}, {"profiles", 1100, 760, 1}, {"sensors", 1100, 760, 1},
        {"rules", 1100, 760, 1},    {"menu", 320, 0, 2},
    };
    return shots;
}

const Shot& themeShot() { return languageShots().front(); }

const std::vector<std::string>& themeLanguages() {
    static const std::vector<std::string> codes{"en", "pl"};
    return codes;
}

// Every theme except graphite and paper gets the dark appearance; those two are drawn light.
bool darkPicture(AppTheme theme) { return theme != AppTheme::graphite && theme != AppTheme::paper; }

// For example, the profiles shot in pl becomes profiles-pl.png.
std::string fileName(const Shot& shot, const std::string& code) { return shot.name + "-" + code + ".png"; }

std::string themeFileName(AppTheme theme, const std::string& code) {
    return "theme-" + std::string(theme.id()) + "-" + code + ".png";
}

bool run(const std::filesystem::path& folder, const Job& job) {
    std::error_code ignored;  // a folder that cannot be made shows as failed writes
    std::filesystem::create_directories(folder, ignored);

    std::uint64_t bytes = 0;
    bool complete = true;
    // Writes one picture; only what reached the disk counts.
    auto store = [&](const QByteArray& data, const std::string& file, const std::string& shot,
                     const std::string& code) {
        // A true result from writeFile is taken as the failed case: a line is printed, the run is
        // marked incomplete, and the data's size is left out of the byte total.
        if (writeFile(data, folder / file)) {
            job.print(ModeLines::shotNotWritten(shot, code));
            complete = false;
        } else {
            bytes += static_cast<std::uint64_t>(data.size());
        }
    };

    for (const std::string& code : L10n::languages()) {
        L10n::set(code);
        for (const Shot& shot : languageShots()) {
            // A fresh view is made for each shot after L10n::set, so it is built in that language;
            // it is destroyed at the end of the iteration.
            const auto view = job.view(shot.name);
            const auto data = job.render(*view, shot, true);
            if (!data) {
                job.print(ModeLines::shotNotRendered(shot.name, code));
                complete = false;
                continue;
            }
            store(*data, fileName(shot, code), shot.name, code);
        }
    }

    for (const std::string& code : themeLanguages()) {
        L10n::set(code);
        for (const AppTheme theme : AppTheme::allCases) {
            // The theme is set before the view is made, so the new view is built in this theme.
            Theme::setCurrent(theme);
            const auto view = job.view(themeShot().name);
            const auto data = job.render(*view, themeShot(), darkPicture(theme));
            if (!data) {  // skipped without a line, but the run has failed
                complete = false;
                continue;
            }
            store(*data, themeFileName(theme, code), "theme-" + std::string(theme.id()), code);
        }
    }

    // The loops leave the last language and theme in force globally; these two calls restore the
    // defaults.
    Theme::setCurrent(AppTheme::morvane);
    L10n::set(std::nullopt);
    job.print(ModeLines::snapshotsSummary(L10n::languages().size(), AppTheme::allCases.size(), bytes));
    return complete;
}

}  // namespace morvane::Snapshots
