#include "tests/screens/TextFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QTextItem>
#include <QWidget>
#include <climits>

namespace morvane::fittest {
namespace {

// Some fonts reach a fraction of a pixel beyond the box they are laid out in.
constexpr double slack = 1.0;
const QChar ellipsis(0x2026);

QString path(const QWidget* widget, const QWidget* window) {
    QStringList names;
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        names.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                 : at->objectName());
        if (at == window) break;
    }
    return names.join('/');
}

// The whole text a widget shows, when it is one of the kinds that keep it.
std::optional<QString> wholeText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) return field->text();
    return std::nullopt;
}

// Whether the widget or one around it tells whole as its tooltip.
bool toldInTooltip(const QWidget* widget, const QString& whole, const QWidget* window) {
    const QString prefix = whole.endsWith(ellipsis) ? whole.chopped(1).trimmed() : whole;
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (!at->toolTip().isEmpty() && at->toolTip().contains(prefix)) return true;
        if (at == window) break;
    }
    return false;
}

// The scrolling area whose content holds widget, if any.
const QAbstractScrollArea* scrollingArea(const QWidget* widget, const QWidget* window) {
    for (const QWidget* at = widget->parentWidget(); at && at != window; at = at->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(at->parentWidget()); area && at == area->viewport())
            return area;
    return nullptr;
}

// Whether the widget lies in a row that scrolls sideways (an area that never
// scrolls up and down), which may reach beyond its view on purpose.
bool sideways(const QWidget* widget, const QWidget* window) {
    for (const QWidget* at = widget; at && at != window; at = at->parentWidget()) {
        const QAbstractScrollArea* area = scrollingArea(at, window);
        if (!area) return false;
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return true;
        at = area;
    }
    return false;
}

class Recorder : public QPaintEngine {
public:
    Recorder(QWidget& window, const QWidget* within, std::vector<Fault>& faults, QStringList* texts = nullptr)
        : QPaintEngine(QPaintEngine::AllFeatures), window_(window), within_(within), faults_(faults), texts_(texts) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        const QString text = item.text();
        if (text.trimmed().isEmpty()) return;
        QPainter* p = painter();
        const auto* widget = dynamic_cast<const QWidget*>(p->device());
        // Across, the text's advance; up and down, its ink (a fallback font's
        // line may be taller than the box while its glyphs fit).
        const QRectF ink = QFontMetricsF(item.font()).tightBoundingRect(text);
        const QRectF box(origin.x(), origin.y() + ink.top(), item.width(), ink.height());
        const QRectF drawn = p->deviceTransform().mapRect(box);
        // A widget wholly scrolled out of sight draws where nobody sees it.
        if (systemClip().isEmpty()) return;
        if (within_ && widget && widget != within_ && !within_->isAncestorOf(widget)) return;
        if (texts_) {
            if (widget == within_) texts_->push_back(text);
            return;
        }
        QRectF visible = systemClip().boundingRect();
        if (p->hasClipping()) visible &= p->deviceTransform().mapRect(p->clipBoundingRect());
        const QString where = widget ? path(widget, &window_) : QStringLiteral("?");

        QRectF inside = visible.adjusted(-slack, -slack, slack, slack);
        // A row that scrolls sideways may reach beyond its view on purpose.
        if (widget && sideways(widget, &window_)) {
            inside.setLeft(-1e9);
            inside.setRight(1e9);
        }
        if (!inside.contains(drawn)) {
            const QRectF window(QPointF(0, 0), window_.size());
            const bool outOfWindow = !window.adjusted(-slack, -slack, slack, slack).contains(drawn);
            const auto rect = [](const QRectF& r) {
                return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
            };
            faults_.push_back({where, text,
                               (outOfWindow ? "runs out of the window " : "is cut by its box ") + rect(drawn) + " in " +
                                   rect(visible)});
            return;
        }
        if (!widget) return;
        const std::optional<QString> whole = wholeText(widget);
        // Drawn as a whole text of the widget, or a line of it.
        if (whole && (whole->contains(text) || !text.endsWith(ellipsis))) return;
        if (!text.endsWith(ellipsis)) return;
        if (!toldInTooltip(widget, whole.value_or(text), &window_))
            faults_.push_back({where, text, "is shortened and no tooltip tells it whole"});
    }

private:
    QWidget& window_;
    const QWidget* within_;
    std::vector<Fault>& faults_;
    QStringList* texts_;
};

class Device : public QPaintDevice {
public:
    Device(QWidget& window, const QWidget* within, std::vector<Fault>& faults, QStringList* texts = nullptr)
        : size_(window.size()), engine_(window, within, faults, texts) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return size_.width() * 254 / 960;
            case PdmHeightMM: return size_.height() * 254 / 960;
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    mutable Recorder engine_;
};

}  // namespace

std::vector<Fault> faults(QWidget& window, const QWidget* within) {
    std::vector<Fault> found;
    Device device(window, within, found);
    window.render(&device);
    // A widget with a text pushed partly out of the window is cut even where
    // none of its text is drawn.
    const QRect bounds(QPoint(0, 0), window.size());
    for (QWidget* widget : (within ? within : &window)->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->isWindow() || sideways(widget, &window)) continue;
        const std::optional<QString> text = wholeText(widget);
        if (!text || text->isEmpty()) continue;
        const QRect at(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        // Scrolling content may reach below the window, never beside it.
        const bool outside = scrollingArea(widget, &window) ? at.left() < bounds.left() || at.right() > bounds.right()
                                                            : !bounds.contains(at);
        if (outside) found.push_back({path(widget, &window), *text, "lies partly outside the window"});
    }
    return found;
}

QStringList drawnTexts(QWidget& window, const QWidget& widget) {
    std::vector<Fault> unused;
    QStringList texts;
    Device device(window, &widget, unused, &texts);
    window.render(&device);
    return texts;
}

std::string describe(const std::vector<Fault>& faults) {
    std::string out;
    for (const Fault& fault : faults)
        out += "  " + fault.widget.toStdString() + ": \"" + fault.text.toStdString() + "\" " + fault.why + "\n";
    return out;
}

}  // namespace morvane::fittest
