#include <QEventLoop>
#include <QImage>
#include <QLayout>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cmath>

#include "MorvaneFanControl/screens/modes/PngFile.h"
#include "MorvaneFanControl/screens/modes/Snapshots.h"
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

}  // namespace

std::optional<QByteArray> render(QWidget& view, const Shot& shot, bool dark) {
    kit::setAppearance(&view, dark ? Appearance::dark : Appearance::light);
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

    QImage bitmap(static_cast<int>(std::lround(width * shot.scale)), static_cast<int>(std::lround(height * shot.scale)),
                  QImage::Format_ARGB32);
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
