#include "ui/overlays/app_sheet.h"
#include "l10n/message_format.h"

#include "l10n/app_localizations.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/reading_order.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/overlay_metrics.h"
#include "ui/theme/theme_tokens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

namespace fc::ui {

using l10n::AppLocalizations;

namespace {
constexpr double kScrimOpacity = 0.5;
constexpr int kHandleArea = 22; // the drag handle and the space around it
constexpr int kDragDismiss = 80;
constexpr int kDialogMargin = 24;
constexpr double kFrameMaxHeight = 0.85;
constexpr int kMenuShadowLayers = 8; // one layer per step of the menu's elevation
constexpr double kMenuShadowOpacity = 0.45;

QString css(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

// A sheet frame is never taller than 85 % of its window; its body scrolls instead.
int frameHeightCap(const QWidget& frame, int height)
{
    if (const QWidget* w = frame.window(); w && w != &frame)
        return qMin(height, int(w->height() * kFrameMaxHeight));
    return height;
}

// The panel's height at `width`. Content that wraps (word-wrapped text, a row of swatches or chips)
// is as tall as it is at that width; the size hint only guesses a width of its own and comes out a
// line short.
int panelHeightFor(const QWidget& panel, const QWidget* content, int width)
{
    if (content && !content->isHidden() && content->hasHeightForWidth()) {
        const QMargins margins = panel.layout()->contentsMargins();
        int forWidth = content->heightForWidth(width - margins.left() - margins.right());
        if (forWidth > 0) {
            if (qobject_cast<const AppSheetFrame*>(content))
                forWidth = frameHeightCap(*content, forWidth);
            forWidth = qBound(content->minimumHeight(), forWidth, content->maximumHeight());
            return forWidth + margins.top() + margins.bottom();
        }
    }
    return panel.sizeHint().height();
}
// The first control inside `content`, in Tab order, that shows and takes the focus by Tab, text
// fields left out: a field takes the focus only when the content asks (on a touch screen the
// keyboard comes up with it).
QWidget* firstTabStopOf(QWidget* content)
{
    if (!content)
        return nullptr;
    for (QWidget* next = content->nextInFocusChain(); next && next != content; next = next->nextInFocusChain()) {
        if (!content->isAncestorOf(next) || next->testAttribute(Qt::WA_InputMethodEnabled))
            continue;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(content) && next->isEnabled())
            return next;
    }
    return nullptr;
}

constexpr int kHandleWidth = 64; // the handle's control: wider than the pill it draws around

// A sheet's drag handle as a control. A pointer drags the handle down or taps outside the sheet to
// close it; the keyboard and assistive technology need a control to do so: this one, the sheet's
// first Tab stop, named "Close". The pointer goes through it to the sheet, which owns the drag.
class SheetHandle final : public QAbstractButton {
public:
    explicit SheetHandle(QWidget* panel)
        : QAbstractButton(panel)
    {
        setObjectName(QStringLiteral("sheetClose"));
        setText(AppLocalizations::dialogClose());
        setAccessibleName(text());
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The panel draws the pill; focus draws a ring around it.
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(themeOf(this).colors.primary), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(width() / 2.0 - 22, 4, 44, 12), 6, 6);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

ModalOverlay::ModalOverlay(QWidget* window, Kind kind, int maxWidth)
    : QWidget(window)
    , m_kind(kind)
    , m_maxWidth(maxWidth)
    , m_panel(new QWidget(this))
{
    switch (kind) {
    case Kind::sheet: setObjectName(QStringLiteral("sheetOverlay")); break;
    case Kind::dialog: setObjectName(QStringLiteral("dialogOverlay")); break;
    case Kind::menu: setObjectName(QStringLiteral("menuOverlay")); break;
    }
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    auto* layout = new QVBoxLayout(m_panel);
    switch (kind) {
    case Kind::sheet: layout->setContentsMargins(0, kHandleArea, 0, 0); break;
    case Kind::dialog: layout->setContentsMargins(0, 24, 0, 20); break;
    case Kind::menu: layout->setContentsMargins(0, 0, 0, 0); break;
    }
    if (kind == Kind::sheet) {
        // Made before the content, so it is the sheet's first Tab stop.
        auto* handle = new SheetHandle(m_panel);
        connect(handle, &QAbstractButton::clicked, this, [this] { dismiss(); });
        m_handle = handle;
    }
    m_panel->installEventFilter(this);
    window->installEventFilter(this);
    setGeometry(window->rect());
    // The overlay takes the keys while its content has no control to focus, but it is no Tab stop
    // of its own: Tab goes round the content's controls.
    setFocusPolicy(Qt::NoFocus);
    if (QWidget* opener = QApplication::focusWidget(); opener && opener->window() == window->window())
        m_returnFocus = opener;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocus(now); });
    show();
    raise();
    if (RouteStack* stack = RouteStack::of(window)) {
        m_route = stack->attach(this, kind == Kind::sheet ? RouteKind::sheet : RouteKind::dialog,
                                [this](std::optional<QVariant> value) { close(std::move(value)); });
    }
}

// Waits in a task for the overlay to close. The wake-up is queued on the application rather than on
// the overlay: an overlay torn down with its window would take a wake-up bound to it along, and the
// waiting task would never go on.
class ModalOverlay::ClosedAwaiter {
public:
    explicit ClosedAwaiter(ModalOverlay* overlay)
        : m_overlay(overlay)
    {
        if (overlay->m_closed)
            m_result = overlay->m_result;
    }

    bool await_ready() const noexcept { return m_overlay->m_closed; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_overlay->m_waiters.push_back(this);
    }
    std::optional<QVariant> await_resume() { return std::move(m_result); }

private:
    friend class ModalOverlay;
    ModalOverlay* m_overlay;
    std::optional<QVariant> m_result;
    std::coroutine_handle<> m_handle;
};

ModalOverlay::~ModalOverlay()
{
    leaveRouteStack();
    if (!m_closed) {
        m_closed = true;
        emit finished();
        wakeWaiters();
    }
}

void ModalOverlay::wakeWaiters()
{
    for (ClosedAwaiter* waiter : std::exchange(m_waiters, {})) {
        waiter->m_result = m_result;
        const std::coroutine_handle<> handle = waiter->m_handle;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}

FittedScrollArea::FittedScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("fittedScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void FittedScrollArea::setContent(QWidget* content)
{
    setWidget(content);
    if (content) {
        content->setAutoFillBackground(false);
        content->installEventFilter(this);
    }
    // Layouts ask a widget without a layout of its own for its height at a width only when its
    // size policy says so.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(content && content->hasHeightForWidth());
    setSizePolicy(policy);
    updateGeometry();
}

QSize FittedScrollArea::sizeHint() const
{
    return widget() ? widget()->sizeHint() : QSize();
}

QSize FittedScrollArea::minimumSizeHint() const
{
    // Never taller than a line: the content scrolls instead of pushing the window.
    return widget() ? QSize(widget()->minimumSizeHint().width(), 0) : QSize();
}

bool FittedScrollArea::hasHeightForWidth() const
{
    return widget() && widget()->hasHeightForWidth();
}

int FittedScrollArea::heightForWidth(int width) const
{
    if (!widget())
        return -1;
    const int forWidth = widget()->heightForWidth(width);
    return forWidth > 0 ? forWidth : widget()->sizeHint().height();
}

bool FittedScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's new height reaches the sheet (a row that turns up makes it taller).
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        fitScrollBar();
    }
    return QScrollArea::eventFilter(watched, event);
}

void FittedScrollArea::resizeEvent(QResizeEvent* event)
{
    fitScrollBar();
    QScrollArea::resizeEvent(event);
}

void FittedScrollArea::fitScrollBar()
{
    if (!widget())
        return;
    // Left to itself the area asks for the content's height at the viewport's width, which a shown
    // bar narrows: content that fits at the full width but wraps a line more beside the bar (a row of
    // swatches) would keep the bar once it showed, and the sheet, sized for the full width, would end
    // a line short and scroll. The bar is decided from the full width: shown only when the content
    // does not fit there.
    const int frame = 2 * frameWidth();
    const bool needed = heightForWidth(width() - frame) > height() - frame;
    const Qt::ScrollBarPolicy policy = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

void ModalOverlay::setContent(QWidget* content)
{
    m_content = content;
    if (content) {
        content->setParent(m_panel);
        m_panel->layout()->addWidget(content);
        // A layout shows a new child only later (a queued call), and until then counts it as empty:
        // shown now, the content gives the panel its height at once.
        content->show();
    }
    layoutPanel();
    m_panel->show();
    // The focus a control of the content asked for while it was hidden takes hold only now that it
    // shows; without one it goes to the content's first control, or a sheet's Close, so the keyboard
    // and a screen reader start on a named control of the overlay. A dialog with no control yet
    // leaves it to the overlay itself (Escape, then Tab into the content).
    QWidget* asked = content ? content->focusWidget() : nullptr;
    if (!asked || !asked->isVisible())
        asked = firstTabStopOf(content);
    if (!asked)
        asked = m_handle;
    if (asked)
        asked->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::setPlacement(Placement placement)
{
    m_placement = std::move(placement);
    layoutPanel();
}

void ModalOverlay::close(std::optional<QVariant> value)
{
    if (m_closed)
        return;
    m_closed = true;
    m_result = std::move(value);
    leaveRouteStack();
    hide();
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    emit finished();
    wakeWaiters();
    deleteLater();
}

Route* ModalOverlay::route() const { return m_route; }

void ModalOverlay::leaveRouteStack()
{
    if (Route* route = m_route; route && route->stack())
        route->stack()->detach(route);
    m_route = nullptr;
}

QCoro::Task<std::optional<QVariant>> ModalOverlay::closed()
{
    co_return co_await ClosedAwaiter(this);
}

void ModalOverlay::layoutPanel()
{
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    const int w = width(), h = height();
    if (m_placement) {
        m_panel->setGeometry(m_placement(rect(), m_panel->sizeHint()));
    } else if (m_kind == Kind::sheet) {
        const int panelWidth = qMin(m_maxWidth, w);
        const int panelHeight = qMin(panelHeightFor(*m_panel, m_content, panelWidth), h);
        m_panel->setGeometry((w - panelWidth) / 2, h - panelHeight, panelWidth, panelHeight);
    } else {
        const int panelWidth = qMin(kDialogMaxWidth, w - 2 * kDialogMargin);
        const int panelHeight = qMin(panelHeightFor(*m_panel, m_content, panelWidth), h - 2 * kDialogMargin);
        m_panel->setGeometry((w - panelWidth) / 2, (h - panelHeight) / 2, panelWidth, panelHeight);
    }
    if (m_handle)
        m_handle->setGeometry((m_panel->width() - kHandleWidth) / 2, 0, kHandleWidth, kHandleArea);
    if (m_kind == Kind::menu)
        update(); // the shadow follows the panel
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        layoutPanel();
    // Content that changes while open (a row that turns up, a list that fills) gets the height it
    // now needs; a placed sheet asks its placement again, a placed dialog or menu keeps its place.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest && (!m_placement || m_kind == Kind::sheet) && !m_dragStartY)
        layoutPanel();
    if (watched == m_panel && event->type() == QEvent::Paint) {
        const AppTheme& theme = themeOf(this);
        QPainter p(m_panel);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r = m_panel->rect();
        QPainterPath path;
        if (m_kind == Kind::sheet) {
            const double radius = tokens::kSheetTopRadius;
            path.addRoundedRect(r.adjusted(0, 0, 0, radius), radius, radius); // bottom corners fall outside
            p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerLow));
            p.drawPath(path);
            p.setBrush(QColor::fromRgba(withOpacity(theme.colors.onSurfaceVariant, 0.4)));
            p.drawRoundedRect(QRectF(r.center().x() - 16, 8, 32, 4), 2, 2);
        } else if (m_kind == Kind::menu) {
            p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHigh));
            p.drawRoundedRect(r, tokens::kMenuRadius, tokens::kMenuRadius);
        } else {
            p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHigh));
            p.drawRoundedRect(r, tokens::kDialogRadius, tokens::kDialogRadius);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const AppTheme& theme = themeOf(this);
    if (m_kind != Kind::menu) {
        p.fillRect(rect(), QColor::fromRgba(withOpacity(theme.colors.scrim | 0xFF000000u, kScrimOpacity)));
        return;
    }
    // A menu floats: a soft shadow under its panel, deeper towards the bottom, and nothing else.
    if (!m_panel->isVisible())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF panel = m_panel->geometry();
    const QColor shadow = QColor::fromRgba(theme.colors.shadow | 0xFF000000u);
    for (int i = kMenuShadowLayers; i >= 1; --i) {
        QColor layer = shadow;
        layer.setAlphaF(kMenuShadowOpacity / kMenuShadowLayers);
        p.setBrush(layer);
        p.drawRoundedRect(panel.adjusted(-i, -i + 2, i, i + 3), tokens::kMenuRadius + i, tokens::kMenuRadius + i);
    }
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (!m_panel->geometry().contains(pos.toPoint())) {
        dismiss();
        return;
    }
    if (m_kind == Kind::sheet && pos.y() - m_panel->y() < kHandleArea) {
        m_dragStartY = pos.y();
        m_lastDragY = pos.y();
        m_untakenDrag = 0;
    }
}

void ModalOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStartY || !m_handleDrag)
        return;
    const double y = event->position().y();
    const double dy = y - m_lastDragY;
    m_lastDragY = y;
    if (!m_handleDrag(dy))
        m_untakenDrag += dy;
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const double pulled = m_handleDrag ? m_untakenDrag : (m_dragStartY ? event->position().y() - *m_dragStartY : 0);
    if (m_dragStartY && pulled >= kDragDismiss) {
        m_dragStartY.reset();
        dismiss();
        return;
    }
    m_dragStartY.reset();
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    if (m_closed || !isVisible())
        return QWidget::focusNextPrevChild(next);
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from))
        from = this;
    QWidget* at = from;
    // The focus chain is a ring through the whole window; the overlay's controls are a part of it.
    for (;;) {
        at = next ? at->nextInFocusChain() : at->previousInFocusChain();
        if (!at || at == from)
            break;
        if (at != this && isAncestorOf(at) && takesTabFocus(at)) {
            at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            revealFocused(at);
            return true;
        }
    }
    return true;
}

bool ModalOverlay::isTopmost() const
{
    const QWidget* window = parentWidget();
    if (!window)
        return false;
    if (m_route && m_route->stack())
        return m_route->stack()->isTop(m_route);
    const QList<ModalOverlay*> overlays = window->findChildren<ModalOverlay*>(Qt::FindDirectChildrenOnly);
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if (!(*it)->isClosed())
            return *it == this;
    }
    return false;
}

ModalOverlay* modalLayerOf(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    // Overlays are the window's own children, the later one above the earlier (each raises itself).
    const QObjectList& stacked = window->children();
    for (auto it = stacked.crbegin(); it != stacked.crend(); ++it) {
        if (auto* overlay = qobject_cast<ModalOverlay*>(*it); overlay && !overlay->isClosed() && !overlay->isHidden())
            return overlay;
    }
    return nullptr;
}

bool isBehindModalLayer(const QWidget* widget)
{
    const ModalOverlay* layer = modalLayerOf(widget);
    if (!layer)
        return false;
    const QWidget* window = widget->window();
    // The window's child that holds `widget`: behind the layer when it is stacked below it.
    const QWidget* branch = widget;
    while (branch && branch->parentWidget() != window)
        branch = branch->parentWidget();
    if (!branch || branch == layer)
        return false;
    const QObjectList& stacked = window->children();
    return stacked.indexOf(branch) < stacked.indexOf(layer);
}

void ModalOverlay::keepFocus(QWidget* now)
{
    if (m_closed || m_keepingFocus)
        return;
    if (now && (now == this || isAncestorOf(now))) {
        m_lastFocus = now;
        return;
    }
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // Later, not in the middle of the change: the focus often leaves because the content is taking
    // a control apart, and the content may give it to a new control itself.
    QTimer::singleShot(0, this, [this] {
        if (m_closed || !isVisible() || !isTopmost())
            return;
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->window() != window())
            return;
        // Another overlay (a menu opened from this sheet) holds its own focus.
        for (QWidget* above = focused; above; above = above->parentWidget()) {
            if (above == this || qobject_cast<ModalOverlay*>(above))
                return;
        }
        m_keepingFocus = true;
        if (m_lastFocus && m_lastFocus->isVisible() && m_lastFocus->isEnabled())
            m_lastFocus->setFocus(Qt::OtherFocusReason);
        else
            focusNextPrevChild(true);
        if (!isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        m_keepingFocus = false;
    });
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<std::optional<QVariant>> showAppSheetValue(QWidget* context, std::function<QWidget*(SheetRoute&)> builder, int maxWidth)
{
    if (!context || !context->window())
        co_return std::nullopt;
    auto* overlay = new ModalOverlay(context->window(), ModalOverlay::Kind::sheet, maxWidth);
    overlay->setContent(builder(*overlay));
    co_return co_await overlay->closed();
}

// ---- AppSheetFrame ----

AppSheetFrame::AppSheetFrame(const QString& title, const std::optional<QString>& subtitle, char16_t icon, QWidget* body,
                             QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
    , m_body(body)
{
    const AppTheme& theme = themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 12);
    column->setSpacing(12);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    auto* tile = m_tile = new QLabel(QString(QChar(icon)), m_header);
    tile->setObjectName(QStringLiteral("sheetIcon"));
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(18);
    tile->setFont(iconFont);
    tile->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px;")
                            .arg(css(theme.colors.surfaceContainerHigh), css(theme.colors.onSurfaceVariant)));
    header->addWidget(tile, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    TextStyle titleStyle = theme.text.titleMedium;
    titleStyle.weight = 700;
    auto* titleLabel = new QLabel(m_header);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(titleStyle.font());
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurface)));
    titleLabel->setText(elidedLine(titleLabel->fontMetrics(), title, 480));
    // Titles often carry names people typed: the tooltip shows them as typed (plain_tooltips.h).
    titleLabel->setToolTip(title);
    titleLabel->setAccessibleName(l10n::oneLine(title)); // whole, however it is cut on screen
    titles->addWidget(titleLabel);
    if (subtitle) {
        auto* sub = new QLabel(layoutText(*subtitle), m_header);
        sub->setObjectName(QStringLiteral("sheetSubtitle"));
        sub->setTextFormat(Qt::PlainText);
        sub->setWordWrap(true);
        sub->setFont(theme.text.bodySmall.font());
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
        titles->addWidget(sub);
    }
    header->addLayout(titles, 1);
    column->addWidget(m_header);

    // The body's area asks for the body's height at its width and passes on every change of it (a
    // switch that reveals controls, an error line), so the sheet grows and shrinks with its content.
    auto* bodyArea = new FittedScrollArea(this);
    m_bodyArea = bodyArea;
    m_bodyArea->setObjectName(QStringLiteral("sheetBody"));
    // The body's controls are the Tab stops; the area scrolls to the one that takes the focus. A body
    // of text only is a stop itself (the style sees to it), named as the sheet is.
    m_bodyArea->setFocusPolicy(Qt::NoFocus);
    m_bodyArea->setAccessibleName(l10n::oneLine(title));
    bodyArea->setContent(body);
    column->addWidget(m_bodyArea, 1);

    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("sheetActions"));
    auto* bar = new QBoxLayout(QBoxLayout::LeftToRight, m_actions);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    bar->addStretch(1);
    for (QWidget* action : actions) {
        action->setParent(m_actions);
        bar->addWidget(action);
    }
    m_actions->setVisible(!actions.isEmpty());
    column->addWidget(m_actions);
}

void AppSheetFrame::setIcon(char16_t icon) { m_tile->setText(QString(QChar(icon))); }

QSize AppSheetFrame::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    hint.setHeight(frameHeightCap(*this, hint.height()));
    return hint;
}


} // namespace fc::ui
