/*
 * Sizes a bottom sheet to its body, closes it once its subject is gone, and makes the sheets'
 * labels. openFittedSheet() wraps the body in a scroll area and refitSheet() gives the overlay a
 * placement function that measures that body. The function casts the overlay's content to the
 * scroll area type used here, so refitSheet() may only be given overlays that openFittedSheet()
 * made. The closer works in two steps: check() queues, and attempt() tests everything again before
 * it dismisses.
 */
#include "screens/queue/settings/queue_sheet_parts.h"

#include "ui/components/component_rules.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_sheet.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace fc::screens {

namespace {

constexpr int kFittedSheetTopGap = 24; // the window shows above the tallest sheet

// A frameless scroll area that asks for its body's height at its width.
class FittedSheetArea final : public QScrollArea {
public:
    explicit FittedSheetArea(QWidget* body)
    {
        setObjectName(QStringLiteral("settingsSheetScroll"));
        setFrameShape(QFrame::NoFrame);
        // The body follows the viewport's width, so its height can be asked for at the sheet's
        // width.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        setWidget(body);
    }

    // Activates the layout first so that pending changes count. A layout without height-for-width
    // gives -1, which loses to its minimum: -1 and 120 give 120. With wrapping text, 300 and 120
    // give 300.
    int bodyHeightFor(int width) const
    {
        QWidget* body = widget();
        if (!body)
            return 0;
        if (QLayout* layout = body->layout()) {
            layout->activate();
            const int forWidth = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : -1;
            return std::max(forWidth, layout->totalMinimumSize().height());
        }
        return body->sizeHint().height();
    }
};

// With an area 700 px high from 0, a 20 px handle and a 500 px body, the sheet is 520 px high and
// starts at 180. A 900 px body wants 920 but gets 676, and the rest scrolls.
QRect placeFittedSheet(ui::ModalOverlay* overlay, const QRect& area)
{
    const int width = std::min(ui::kSheetMaxWidth, area.width());
    auto* fitted = overlay->content() ? static_cast<FittedSheetArea*>(overlay->content()) : nullptr;
    const int handle = overlay->panel()->layout() ? overlay->panel()->layout()->contentsMargins().top() : 0;
    const int wanted = handle + (fitted ? fitted->bodyHeightFor(width) : 0);
    // The inner max keeps the upper limit from going below 0 in an area shorter than the gap, as
    // std::clamp needs its limits in order.
    const int height = std::clamp(wanted, 0, std::max(0, area.height() - kFittedSheetTopGap));
    // QRect::bottom() is the last row inside the area, hence the + 1.
    return {area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height};
}

} // namespace

ui::ModalOverlay* openFittedSheet(QWidget* context, QWidget* body)
{
    if (!context || !context->window())
        return nullptr;
    auto* overlay = new ui::ModalOverlay(context->window(), ui::ModalOverlay::Kind::sheet, ui::kSheetMaxWidth);
    overlay->setContent(new FittedSheetArea(body));
    refitSheet(overlay);
    return overlay;
}

void refitSheet(ui::ModalOverlay* overlay)
{
    if (!overlay || overlay->isClosed())
        return;
    const QPointer<ui::ModalOverlay> guard(overlay);
    // The guard makes a placement asked for after the overlay is destroyed return an empty
    // rectangle.
    overlay->setPlacement([guard](const QRect& area, const QSize&) { return guard ? placeFittedSheet(guard.data(), area) : QRect(); });
    // Widgets just added to the shown body count only once their layout has shown them, which it
    // does on the next turn of the event loop: fit again then.
    QMetaObject::invokeMethod(
        overlay,
        [guard] {
            if (guard && !guard->isClosed())
                guard->setPlacement([guard](const QRect& area, const QSize&) { return guard ? placeFittedSheet(guard.data(), area) : QRect(); });
        },
        Qt::QueuedConnection);
}

// ---- GoneSheetCloser ----

GoneSheetCloser::GoneSheetCloser(ui::ModalOverlay* overlay, std::function<bool()> gone)
    : QObject(overlay)
    , m_overlay(overlay)
    , m_gone(std::move(gone))
{
    // Becoming the top route again triggers a new check, which is how a close put off by attempt()
    // gets its next chance.
    if (ui::Route* route = overlay->route(); route && route->stack())
        connect(route->stack(), &ui::RouteStack::topChanged, this, &GoneSheetCloser::check);
}

void GoneSheetCloser::check()
{
    // Several changes in one turn queue a single attempt.
    if (m_queued || !m_gone())
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, [this] { attempt(); }, Qt::QueuedConnection);
}

void GoneSheetCloser::attempt()
{
    // Cleared before the early returns, or a put-off close could never be queued again.
    m_queued = false;
    ui::ModalOverlay* overlay = m_overlay.data();
    if (!overlay || overlay->isClosed() || !m_gone())
        return;
    // Under another route: that route's close makes this sheet the top again, which checks again.
    if (ui::Route* route = overlay->route(); route && route->stack() && !route->stack()->isTop(route))
        return;
    overlay->dismiss();
}

// ---- Text pieces ----

QLabel* sheetLabel(const QString& text, const ui::TextStyle& style, quint32 color, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    // Text that happens to hold markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    label->setWordWrap(wrap);
    setLabelColor(label, color);
    return label;
}

// Replaces the label's whole style sheet. HexArgb keeps the alpha: 0x80FF0000 becomes #80ff0000.
void setLabelColor(QLabel* label, quint32 color)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name(QColor::HexArgb)));
}

} // namespace fc::screens
