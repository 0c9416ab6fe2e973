#pragma once
// The screenshot mode: renders the screens and the menu-bar panel in every
// language, and the overview in every theme, into PNG files in a folder.
#include <QByteArray>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/theme/AppTheme.h"

namespace morvane::Snapshots {

// One picture: the first part of its file name, its size in points (height 0:
// as high as the content needs) and its pixels per point.
struct Shot {
    std::string name;
    int width = 0;
    int height = 0;
    double scale = 1;
};

// The pictures made in every language, in this order.
const std::vector<Shot>& languageShots();
// The overview picture made for each theme.
const Shot& themeShot();
// The languages the theme pictures are made in.
const std::vector<std::string>& themeLanguages();
// Whether a theme's picture is drawn with the dark appearance.
bool darkPicture(AppTheme theme);
std::string fileName(const Shot& shot, const std::string& code);
std::string themeFileName(AppTheme theme, const std::string& code);

// Renders view off screen at the shot's size and scale with the dark or
// light appearance; the PNG data, or none when it could not be made.
std::optional<QByteArray> render(QWidget& view, const Shot& shot, bool dark);

// What a run draws and where its lines go.
struct Job {
    // A fresh view for a shot's name, made in the language and theme in force.
    std::function<std::unique_ptr<QWidget>(const std::string& shot)> view;
    std::function<std::optional<QByteArray>(QWidget& view, const Shot& shot, bool dark)> render = Snapshots::render;
    std::function<void(const std::string& line)> print;
};

// Renders and writes every picture into folder (made with its parents), one
// line for each picture that failed, then the summary; the language and the
// theme follow the system and "morvane" again afterwards. True when every
// picture was rendered and written.
bool run(const std::filesystem::path& folder, const Job& job);

// The run over the application's screens with a preview model.
bool run(const std::filesystem::path& folder);

}  // namespace morvane::Snapshots
