#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cmath>

#include "MorvaneFanControl/screens/modes/PngFile.h"
#include "MorvaneFanControl/screens/modes/Snapshots.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane::Snapshots {
namespace {

// How long the event loop turns before the picture is taken, so that what the
// view starts on showing has settled.
constexpr std::chrono::milliseconds settle(500);

void layOut(QWidget& view) {
    view.ensurePolished();
    if (QLayout* layout = view.layout()) layout->activate();
}

// The height the view needs at width w.
int contentHeight(QWidget& view, int width) {
    view.setFixedWidth(width);
    layOut(view);
    const int forWidth = view.hasHeightForWidth() ? view.heightForWidth(width) : -1;
    const int height = forWidth > 0 ? forWidth : view.sizeHint().height();
    return std::max(1, height);
}

// The window as the platform drew it, when that is an image at the asked
// scale: the offscreen platform keeps the window's drawing in an image.
// QWidget::render draws a child's graphics effect at twice the child's offset,
// so it serves only where the window's own drawing cannot.
std::optional<QImage> windowDrawing(QWidget& view, QSize pixels) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen") || !view.screen()) return std::nullopt;
    view.repaint();
    QImage drawn = view.screen()->grabWindow(view.winId()).toImage();
    if (drawn.size() != pixels) return std::nullopt;
    return drawn.convertToFormat(QImage::Format_ARGB32);
}

// The desktop's colours in light or dark while a picture is drawn, so that
// the platform's own controls (scroll bars, pickers) take the theme's palette.
class DesktopPalette {
public:
    explicit DesktopPalette(Appearance appearance) : previous_(QGuiApplication::palette()) {
        QApplication::setPalette(WindowAppearance::palette(appearance));
    }
    ~DesktopPalette() { QApplication::setPalette(previous_); }
    DesktopPalette(const DesktopPalette&) = delete;
    DesktopPalette& operator=(const DesktopPalette&) = delete;

private:
    QPalette previous_;
};

}  // namespace

std::optional<QByteArray> render(QWidget& view, const Shot& shot, bool dark) {
    const Appearance appearance = dark ? Appearance::dark : Appearance::light;
    const DesktopPalette desktop(appearance);
    view.setPalette(WindowAppearance::palette(appearance));
    kit::setAppearance(&view, appearance);
    const int width = shot.width;
    const int height = shot.height > 0 ? shot.height : contentHeight(view, width);

    view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view.setAttribute(Qt::WA_ShowWithoutActivating);
    view.setFixedSize(width, height);
    view.move(-10000, -10000);
    view.show();
    layOut(view);

    QEventLoop loop;
    QTimer::singleShot(settle, &loop, &QEventLoop::quit);
    loop.exec();
    layOut(view);

    const QSize pixels(static_cast<int>(std::lround(width * shot.scale)),
                       static_cast<int>(std::lround(height * shot.scale)));
    if (auto drawn = windowDrawing(view, pixels)) {
        view.hide();
        return encodePng(*drawn);
    }
    QImage bitmap(pixels, QImage::Format_ARGB32);
    if (bitmap.isNull()) {
        view.hide();
        return std::nullopt;
    }
    bitmap.setDevicePixelRatio(shot.scale);
    bitmap.fill(Qt::transparent);
    view.render(&bitmap);
    view.hide();
    return encodePng(bitmap);
}

}  // namespace morvane::Snapshots
