#include "MorvaneFanControl/ui/kit/Symbols.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <tuple>

#include "Quellis/support/Bundle.h"
#include "platform/json/Json.h"

namespace morvane::kit::Symbols {

namespace {

std::map<std::string, std::string> readTable() {
    std::map<std::string, std::string> table;
    std::ifstream in(folder() / "symbols.json");
    if (!in) {
        qWarning("Symbols: no symbols.json in %s", folder().string().c_str());
        return table;
    }
    const auto json = Json::parse(in, nullptr, false);
    if (!json.is_object()) {
        qWarning("Symbols: symbols.json is not an object");
        return table;
    }
    for (const auto& [name, file] : json.items()) {
        // A file name only: the table never reaches outside its folder.
        if (!file.is_string()) continue;
        const auto text = file.get<std::string>();
        if (text.empty() || text.find('/') != std::string::npos || text == "." || text == "..") continue;
        table.emplace(name, text);
    }
    return table;
}

// Renderers are made once per name and kept; the interface draws on the main thread only.
QSvgRenderer* renderer(const std::string& name) {
    static std::map<std::string, std::unique_ptr<QSvgRenderer>> renderers;
    if (const auto found = renderers.find(name); found != renderers.end()) return found->second.get();
    std::unique_ptr<QSvgRenderer> made;
    if (const auto path = file(name)) {
        made = std::make_unique<QSvgRenderer>(QString::fromStdString(path->string()));
        if (!made->isValid()) made.reset();
    }
    if (!made) {
        static std::set<std::string> reported;
        if (reported.insert(name).second) qWarning("Symbols: no image for \"%s\"", name.c_str());
    }
    return renderers.emplace(name, std::move(made)).first->second.get();
}

QImage tinted(QSvgRenderer& svg, const QColor& color, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fit the drawing's own aspect into the square.
    QSizeF box = svg.defaultSize();
    if (box.isEmpty()) box = QSizeF(1, 1);
    box.scale(QSizeF(pixels), Qt::KeepAspectRatio);
    svg.render(&painter,
               QRectF(QPointF((pixels.width() - box.width()) / 2, (pixels.height() - box.height()) / 2), box));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

}  // namespace

std::filesystem::path folder() { return Bundle::resourcesFolder() / "Symbols"; }

const std::map<std::string, std::string>& table() {
    static const auto loaded = readTable();
    return loaded;
}

std::optional<std::filesystem::path> file(const std::string& name) {
    const auto& map = table();
    const auto found = map.find(name);
    if (found == map.end()) return std::nullopt;
    auto path = folder() / found->second;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

bool exists(const std::string& name) { return renderer(name) != nullptr; }

void paint(QPainter& painter, const QRectF& rect, const std::string& name, const QColor& color) {
    auto* svg = renderer(name);
    if (!svg || rect.isEmpty()) return;
    // The pixels the box covers on the device: the device transform holds the
    // target's pixel ratio also when a widget is rendered into a picture of
    // another scale (where the widget, painter.device(), keeps its screen's).
    const QTransform toDevice = painter.deviceTransform();
    const double across = std::max(1.0, std::hypot(toDevice.m11(), toDevice.m12()));
    const double down = std::max(1.0, std::hypot(toDevice.m21(), toDevice.m22()));
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(rect.width() * across))),
                       std::max(1, static_cast<int>(std::ceil(rect.height() * down))));
    // Views redraw their symbols often in few sizes and colours: keep what was
    // drawn, and start afresh when the cache grows large.
    using Key = std::tuple<std::string, QRgb, int, int>;
    static std::map<Key, QImage> drawn;
    const Key key{name, color.rgba(), pixels.width(), pixels.height()};
    auto found = drawn.find(key);
    if (found == drawn.end()) {
        if (drawn.size() >= 512) drawn.clear();
        found = drawn.emplace(key, tinted(*svg, color, pixels)).first;
    }
    painter.drawImage(rect, found->second);
}

QPixmap pixmap(const std::string& name, const QColor& color, double side, double devicePixelRatio) {
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    if (auto* svg = renderer(name)) result = QPixmap::fromImage(tinted(*svg, color, QSize(pixels, pixels)));
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(const std::string& name, const QColor& color, double side) {
    QIcon result;
    result.addPixmap(pixmap(name, color, side, 1));
    result.addPixmap(pixmap(name, color, side, 2));
    return result;
}

double side(double fontSize) { return std::round(fontSize * 1.2); }

}  // namespace morvane::kit::Symbols
