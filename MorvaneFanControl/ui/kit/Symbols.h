#pragma once
// Named symbol images: a table in the resources maps each name ("fanblades",
// "checkmark.circle.fill", ...) to an SVG file beside it, drawn tinted in one
// colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

class QPainter;

namespace morvane::kit::Symbols {

// The folder holding "symbols.json" and the SVG files: "Symbols" in the
// bundle's resources.
std::filesystem::path folder();
// The table, read once from folder(): name -> file name.
const std::map<std::string, std::string>& table();
// The SVG file of a name; none when the table has no entry or the file is missing.
std::optional<std::filesystem::path> file(const std::string& name);
// Whether an image can be made for name.
bool exists(const std::string& name);

// Draws the symbol fitted and centred in rect, in color. Draws nothing for an unknown name.
void paint(QPainter& painter, const QRectF& rect, const std::string& name, const QColor& color);
// The symbol as a square pixmap of side points, for the given device pixel ratio.
QPixmap pixmap(const std::string& name, const QColor& color, double side, double devicePixelRatio = 1);
QIcon icon(const std::string& name, const QColor& color, double side = 16);

// The side of the symbol's box beside text of the system font at size points.
double side(double fontSize);

}  // namespace morvane::kit::Symbols
