#include "ui/components/deferred/staged_view.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>

namespace fc::ui {

namespace {

// A turn apart: the steps do not run in the turn that asked for them, nor two in one turn.
constexpr Millis kStepGap{1};

// Top down, as showing does: a widget is styled before its children, and a part made since its
// parent was styled is styled too (a parent styles its children only once).
void deliverPending(QWidget* widget)
{
    widget->ensurePolished();
    if (widget->testAttribute(Qt::WA_PendingMoveEvent)) {
        widget->setAttribute(Qt::WA_PendingMoveEvent, false);
        QMoveEvent moved(widget->pos(), widget->pos());
        QCoreApplication::sendEvent(widget, &moved);
    }
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resized);
    }
    // The widget's own layout places its children (it follows the resize only once shown).
    if (QLayout* layout = widget->layout())
        layout->activate();
    // A resize may make or drop children (a list fills its view): those there now, while they last.
    QList<QPointer<QWidget>> parts;
    for (QObject* child : widget->children())
        if (auto* part = qobject_cast<QWidget*>(child); part && !part->isWindow() && !part->isHidden())
            parts.append(part);
    for (const QPointer<QWidget>& part : std::as_const(parts))
        if (part && !part->isHidden())
            deliverPending(part);
}

} // namespace

StagedView* unpreparedView(QWidget* widget)
{
    auto* view = dynamic_cast<StagedView*>(widget);
    return view && !view->prepared() ? view : nullptr;
}

StagedPreparation::StagedPreparation(Scheduler& scheduler, QWidget* view, std::function<void()> ready)
    : m_scheduler(scheduler)
    , m_view(view)
    , m_ready(std::move(ready))
{
    // Hidden explicitly, so that a parent shown meanwhile does not show it before it is whole.
    if (view)
        view->hide();
    m_next = m_scheduler.singleShot(kStepGap, [this] { step(); });
}

StagedPreparation::~StagedPreparation() = default;

void StagedPreparation::step()
{
    m_next.reset();
    auto* view = m_view ? dynamic_cast<StagedView*>(m_view.data()) : nullptr;
    if (!view)
        return;
    if (!view->prepared()) {
        view->prepareNext();
        m_next = m_scheduler.singleShot(kStepGap, [this] { step(); });
        return;
    }
    // Showing the view is a turn of its own. The owner may drop this preparation from here.
    const std::function<void()> ready = m_ready;
    ready();
}

void settleHidden(QWidget* widget)
{
    if (!widget)
        return;
    // Layouts asked for meanwhile are answered first, as when control returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    deliverPending(widget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace fc::ui
