/*
 * Opens a popup menu inside the window, beside a widget or a given rectangle, and completes with
 * the value of the chosen entry. Both opening functions build a ModalOverlay, give it a placement
 * callback that works through appMenuGeometry, fill it with the list and then wait for it to
 * close. A chosen entry emits its value, the list closes the overlay with it, and the waiting
 * coroutine resumes. Keyboard focus doubles as the highlight: the list moves it between entries by
 * filtering their keys, while the entries handle pressing themselves. The accessible classes at
 * the end send a press down the same path as a click.
 */
#include "ui/overlays/app_menu.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/control_states.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {
constexpr int kMenuPaddingV = 8; // above the first entry and below the last
// The paddings and icon sizes enter the sums in naturalWidth(), shownLabel() and paintEvent(). The
// three must stay in step, or a label that was measured to fit is cut.
constexpr int kMenuPaddingStart = 12;
constexpr int kMenuPaddingEnd = 16;
constexpr int kMenuIconSize = 20;
constexpr int kMenuIconGap = 12;
constexpr double kMenuDisabledOpacity = 0.38;
} // namespace

// Places the menu in a window whose origin is 0,0, with `anchor` in the same coordinates. It opens
// below the anchor if it fits, else above, else on the roomier side, and the result is then
// shifted to keep to the window margin.
QRect appMenuGeometry(const QRect& anchor, const QSize& menu, const QSize& window, Qt::LayoutDirection direction)
{
    const int m = kAppMenuWindowMargin;
    // A menu too big for the window shrinks to what lies between the margins. The outer max keeps
    // the size at 0 when the window is smaller than two margins.
    const int w = std::max(0, std::min(menu.width(), window.width() - 2 * m));
    const int h = std::max(0, std::min(menu.height(), window.height() - 2 * m));
    const int anchorTop = anchor.y(), anchorBottom = anchor.y() + anchor.height();

    // Say the margin is 8, the window 600 high, the anchor at y 500 and 40 high, and the menu 200
    // high. Below there is 600 - 8 - 540 = 52, above 500 - 8 = 492, so the menu goes above, at 500
    // - 200 = 300.
    const int roomBelow = window.height() - m - anchorBottom;
    const int roomAbove = anchorTop - m;
    int top;
    if (h <= roomBelow)
        top = anchorBottom;
    else if (h <= roomAbove)
        top = anchorTop - h;
    else
        top = roomBelow >= roomAbove ? anchorBottom : anchorTop - h; // then moved inside below
    // The inner max keeps the upper bound from falling below `m`, since std::clamp is undefined
    // for reversed bounds.
    top = std::clamp(top, m, std::max(m, window.height() - m - h));

    // Lines up the edges on the reading side: left edges normally, right edges in right-to-left.
    // For an anchor at x 300, 40 wide, and a menu 120 wide, that is 300 or 300 + 40 - 120 = 220.
    // In a window 400 wide with a margin of 8, the 300 is then pulled back to 272.
    int left = direction == Qt::RightToLeft ? anchor.x() + anchor.width() - w : anchor.x();
    left = std::clamp(left, m, std::max(m, window.width() - m - w));
    return {left, top, w, h};
}

// ---- AppMenuEntry ----

AppMenuEntry::AppMenuEntry(AppMenuItem item, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    installComponentAccessibility();
    setObjectName(m_item.divider ? QStringLiteral("appMenuDivider") : QStringLiteral("appMenuItem"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_item.divider) {
        // Disabling the divider is what lets the focus code in AppMenuList skip it with nothing
        // but an isEnabled() test.
        setEnabled(false);
        return;
    }
    setAccessibleName(m_item.label);
    setEnabled(m_item.enabled);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    if (m_item.enabled)
        setCursor(Qt::PointingHandCursor);
    // Set here because naturalWidth() measures with font(), and the list asks for size hints as
    // soon as the entry is built.
    setFont(themeOf(parent).text.labelLarge.font());
}

// The one way to pick an entry, shared by mouse, keyboard and assistive technology. The check here
// means that a caller cannot pick a disabled entry or a divider.
void AppMenuEntry::choose()
{
    if (!m_item.divider && isEnabled())
        emit chosen(m_item.value);
}

// The width at which the label shows whole. A label advance of 50.2 counts as 51, giving 12 + 51 +
// 16 = 79, or 111 with the icon column's 32. That column comes from a property the list sets after
// construction, so a width measured before then leaves it out.
int AppMenuEntry::naturalWidth() const
{
    if (m_item.divider)
        return 0;
    const bool iconColumn = property("iconColumn").toBool();
    // The label's exact advance rounded up: the whole-pixel advance may fall short of it by a
    // fraction, and the painted label would then lose its last letters to an ellipsis.
    const int label = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(layoutLine(m_item.label))));
    return kMenuPaddingStart + (iconColumn ? kMenuIconSize + kMenuIconGap : 0) + label + kMenuPaddingEnd;
}

// The label as it fits the current width, with the same sums as naturalWidth(). At a width of 111
// with an icon column, x is 44 and the room is 111 - 44 - 16 = 51, exactly the label measured
// there.
QString AppMenuEntry::shownLabel() const
{
    const bool iconColumn = property("iconColumn").toBool();
    const int x = kMenuPaddingStart + (iconColumn ? kMenuIconSize + kMenuIconGap : 0);
    const int room = std::max(0, width() - x - kMenuPaddingEnd);
    return elidedLine(QFontMetricsF(font()), m_item.label, room);
}

QSize AppMenuEntry::sizeHint() const
{
    return {naturalWidth(), m_item.divider ? kAppMenuDividerHeight : kAppMenuItemHeight};
}

void AppMenuEntry::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    const ColorScheme& c = theme.colors;
    QPainter p(this);
    if (m_item.divider) {
        p.fillRect(QRect(0, height() / 2, width(), 1), QColor::fromRgba(c.outlineVariant));
        return;
    }
    const bool enabled = isEnabled();
    if (enabled) {
        // Hover is passed as false because the entry under the pointer takes the focus, so the
        // focused state already stands for it.
        const ControlStates states{.pressed = m_pressed, .hovered = false, .focused = hasFocus()};
        if (const auto overlay = neutralOverlay(c, states))
            p.fillRect(rect(), QColor::fromRgba(*overlay));
    }
    // Disabled wins over destructive, for label and icon alike. Emphasis only changes the icon's
    // colour, and only on an enabled entry that is not destructive.
    const quint32 labelColor = !enabled ? withOpacity(c.onSurface, kMenuDisabledOpacity) : m_item.destructive ? c.error : c.onSurface;
    const quint32 iconColor = !enabled ? withOpacity(c.onSurface, kMenuDisabledOpacity) : m_item.destructive ? c.error
                                 : m_item.emphasized                                 ? c.onSurface
                                                                                     : c.onSurfaceVariant;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool iconColumn = property("iconColumn").toBool();
    int x = kMenuPaddingStart;
    if (iconColumn) {
        if (m_item.icon) {
            const QRectF box(rtl ? width() - x - kMenuIconSize : x, 0, kMenuIconSize, height());
            p.setRenderHint(QPainter::Antialiasing);
            paintIcon(p, box, *m_item.icon, kMenuIconSize, iconColor);
        }
        // Moves on even when this entry has no icon, so labels line up down the whole menu.
        x += kMenuIconSize + kMenuIconGap;
    }
    const int room = std::max(0, width() - x - kMenuPaddingEnd);
    const QString label = shownLabel();
    p.setFont(font());
    p.setPen(QColor::fromRgba(labelColor));
    // Mirrored by hand for right-to-left. In an entry 200 wide with an icon column, x is 44 and
    // the room 140, so the box runs from 16 to 156 and leaves the 44 free on the right.
    const QRect textBox = rtl ? QRect(kMenuPaddingEnd, 0, room, height()) : QRect(x, 0, room, height());
    p.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), label);
}

void AppMenuEntry::enterEvent(QEnterEvent* event)
{
    // The pointer and the keyboard share one highlight: the entry under the pointer takes the focus.
    if (isEnabled() && !m_item.divider)
        setFocus(Qt::MouseFocusReason);
    QWidget::enterEvent(event);
}

// Only the pressed look goes. The focus stays, so the entry remains highlighted after the pointer
// has left the menu.
void AppMenuEntry::leaveEvent(QEvent* event)
{
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void AppMenuEntry::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

// Chooses only if the press began on this entry and the release is still inside it, so dragging
// off cancels. The flag is cleared before choose(), which may close the menu, and nothing touches
// the entry after that call.
void AppMenuEntry::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        choose();
}

void AppMenuEntry::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Repeats from a held key are swallowed, so a key still down from opening the menu does
        // not pick the entry that just got the focus.
        if (!event->isAutoRepeat())
            choose();
        return;
    default: event->ignore(); // Escape reaches the overlay
    }
}

// The highlight is drawn from hasFocus(), so both the entry gaining the focus and the one losing
// it have to repaint.
void AppMenuEntry::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void AppMenuEntry::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

// ---- AppMenuList ----

namespace {

class MenuScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea limits its own hint to a multiple of the font height. Giving the full size of
    // the entries leaves scrolling to windows that are really too short.
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
};

} // namespace

// Builds one entry per item and keeps them in order in m_entries, whose indexes the focus methods
// use. `route` is captured by reference in each connection, so the overlay must outlive the
// entries' signals.
AppMenuList::AppMenuList(ModalOverlay& route, const QList<AppMenuItem>& items, QWidget* parent)
    : QWidget(parent)
{
    installComponentAccessibility();
    setObjectName(QStringLiteral("appMenu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new MenuScroll(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* column = new QWidget(this); // in the window from the start, so the entries find its theme
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, kMenuPaddingV, 0, kMenuPaddingV);
    layout->setSpacing(0);
    // One item with an icon reserves the column for every entry; dividers do not count.
    const bool iconColumn = std::any_of(items.begin(), items.end(), [](const AppMenuItem& i) { return !i.divider && i.icon; });
    for (const AppMenuItem& item : items) {
        auto* entry = new AppMenuEntry(item, column);
        entry->setProperty("iconColumn", iconColumn);
        // Holds each row at its full height, so a short window makes the list scroll instead of
        // squeezing the rows.
        entry->setMinimumSize(0, entry->sizeHint().height());
        // The list sees each key before the entry does, which is how arrows move the focus without
        // the entries knowing of one another.
        entry->installEventFilter(this);
        connect(entry, &AppMenuEntry::chosen, this, [&route](const QVariant& value) { route.close(value); });
        layout->addWidget(entry);
        m_entries.append(entry);
    }
    m_scroll->setWidget(column);
    outer->addWidget(m_scroll);
}

// Sums the entries' hints by hand. Dividers have a width of 0 and add only height, and a menu of
// short labels is still kAppMenuMinWidth wide.
QSize AppMenuList::sizeHint() const
{
    int width = 0, height = 2 * kMenuPaddingV;
    for (const AppMenuEntry* entry : m_entries) {
        const QSize hint = entry->sizeHint();
        width = std::max(width, hint.width());
        height += hint.height();
    }
    // As wide as the widest entry: the window (appMenuGeometry) is the only bound.
    return {std::max(width, kAppMenuMinWidth), height};
}

int AppMenuList::focusedIndex() const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->hasFocus())
            return i;
    return -1;
}

// `index` must be valid, as it is not checked. Scrolls as well, since an entry reached by keyboard
// may lie outside the visible part.
void AppMenuList::focusEntry(int index)
{
    AppMenuEntry* entry = m_entries[index];
    entry->setFocus(Qt::OtherFocusReason);
    m_scroll->ensureWidgetVisible(entry, 0, 0);
}

void AppMenuList::focusFirst()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->isEnabled()) {
            focusEntry(i);
            return;
        }
    }
}

// Steps to the next enabled entry, wrapping at both ends. It makes at most one full round, so a
// menu with nothing enabled ends the loop and leaves the focus alone.
void AppMenuList::moveFocus(int step)
{
    const int n = int(m_entries.size());
    if (n == 0)
        return;
    int i = focusedIndex();
    // With nothing focused, the start is just outside the list: Down goes from -1 to 0, the first
    // entry, and Up from n to n - 1, the last.
    if (i < 0)
        i = step > 0 ? -1 : n;
    for (int tried = 0; tried < n; ++tried) {
        // The second % n handles the negative remainder C++ gives. With 4 entries, Up from 0 is
        // (-1 % 4 + 4) % 4 = 3.
        i = ((i + step) % n + n) % n;
        if (m_entries[i]->isEnabled()) {
            focusEntry(i);
            return;
        }
    }
}

bool AppMenuList::focusNextPrevChild(bool next)
{
    // Tab stays in the menu: it walks the entries like Down and Up.
    moveFocus(next ? 1 : -1);
    return true;
}

// Takes the moving keys from the entries and returns true, so the entries never see them.
// Shift+Tab arrives as Backtab. Other keys, such as Return and Escape, go on to the entry.
bool AppMenuList::eventFilter(QObject* watched, QEvent* event)
{
    auto* entry = qobject_cast<AppMenuEntry*>(watched);
    if (event->type() != QEvent::KeyPress || !entry || !m_entries.contains(entry))
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab: moveFocus(1); return true;
    case Qt::Key_Up:
    case Qt::Key_Backtab: moveFocus(-1); return true;
    case Qt::Key_Home: {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [](AppMenuEntry* e) { return e->isEnabled(); });
        if (it != m_entries.end())
            focusEntry(int(it - m_entries.begin()));
        return true;
    }
    case Qt::Key_End: {
        const auto it = std::find_if(m_entries.rbegin(), m_entries.rend(), [](AppMenuEntry* e) { return e->isEnabled(); });
        // Turns the reverse iterator into a forward index. With 5 entries and index 3 the last
        // enabled one, rend - it is 4, and one less gives 3.
        if (it != m_entries.rend())
            focusEntry(int(m_entries.rend() - it) - 1);
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

// ---- showAppMenu ----

QCoro::Task<std::optional<QVariant>> showAppMenu(QWidget* anchor, QList<AppMenuItem> items)
{
    // A list that is empty or holds only dividers has nothing to choose, so the call completes
    // with nothing and opens no menu.
    const bool anyEntry = std::any_of(items.begin(), items.end(), [](const AppMenuItem& i) { return !i.divider; });
    // An anchor that is not on screen has no place to open at.
    if (!anchor || !anchor->isVisible() || !anyEntry)
        co_return std::nullopt;
    QWidget* window = anchor->window();
    auto* overlay = new ModalOverlay(window, ModalOverlay::Kind::menu, QWIDGETSIZE_MAX);
    overlay->setReturnFocus(anchor);
    // The anchor's place is read again when the window changes size; once the anchor is gone the
    // menu stays where it was.
    overlay->setPlacement([anchor = QPointer<QWidget>(anchor), window, last = QRect()](const QRect& area, const QSize& panel) mutable {
        // `last` lives in the callback between calls, which is why the lambda is mutable. It holds
        // the anchor's latest known rectangle for when the anchor is hidden or destroyed.
        if (anchor && anchor->isVisible())
            last = QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
        const Qt::LayoutDirection direction = anchor ? anchor->layoutDirection() : window->layoutDirection();
        return appMenuGeometry(last, panel, area.size(), direction).translated(area.topLeft());
    });
    auto* list = new AppMenuList(*overlay, items, overlay);
    overlay->setContent(list);
    // Comes after setContent(), once the entries are in the overlay, so that arrow keys and Return
    // work without a click first.
    list->focusFirst();
    co_return co_await overlay->closed();
}

// Opens at a fixed rectangle, such as the spot of a click. `anchor` is not mapped from `context`,
// so it must already be in the coordinates appMenuGeometry uses. Unlike in showAppMenu, rectangle
// and direction are captured once and not read again when the window changes size.
QCoro::Task<std::optional<QVariant>> showAppMenuAt(QWidget* context, QRect anchor, QList<AppMenuItem> items)
{
    const bool anyEntry = std::any_of(items.begin(), items.end(), [](const AppMenuItem& i) { return !i.divider; });
    if (!context || !context->isVisible() || anchor.isEmpty() || !anyEntry)
        co_return std::nullopt;
    QWidget* window = context->window();
    auto* overlay = new ModalOverlay(window, ModalOverlay::Kind::menu, QWIDGETSIZE_MAX);
    overlay->setReturnFocus(context);
    const Qt::LayoutDirection direction = context->layoutDirection();
    overlay->setPlacement([anchor, direction](const QRect& area, const QSize& panel) {
        return appMenuGeometry(anchor, panel, area.size(), direction).translated(area.topLeft());
    });
    auto* list = new AppMenuList(*overlay, items, overlay);
    overlay->setContent(list);
    list->focusFirst();
    co_return co_await overlay->closed();
}

namespace {

// A menu entry is a menu item that can be pressed; a divider only separates.
class MenuEntryAccessible final : public AppAccessibleWidget {
public:
    explicit MenuEntryAccessible(AppMenuEntry* entry)
        : AppAccessibleWidget(entry, entry->item().divider ? QAccessible::Separator : QAccessible::MenuItem)
    {
    }

    AppMenuEntry* entry() const { return static_cast<AppMenuEntry*>(widget()); }

    QStringList actionNames() const override
    {
        // A divider offers no press action, so assistive technology does not present it as
        // something to activate.
        return offeredActions(entry(), entry()->item().divider ? QStringList() : QStringList{pressAction()});
    }

    void doAction(const QString& actionName) override
    {
        // A press goes through choose(), as a click does, and so closes the menu with the value.
        // Any other action, or a press on a disabled entry, is left to QAccessibleWidget.
        if (actionName == pressAction() && !entry()->item().divider && entry()->isEnabled())
            entry()->choose();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// An open menu is a popup menu of its entries.
class MenuListAccessible final : public QAccessibleWidget {
public:
    explicit MenuListAccessible(AppMenuList* menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {
    }
};

// Neither constant is read in this file; building them at start-up is what ties the entry and the
// list to their accessible classes.
const AccessibleRegistration menuEntryRegistration{accessibleOf<AppMenuEntry, MenuEntryAccessible>};
const AccessibleRegistration menuListRegistration{accessibleOf<AppMenuList, MenuListAccessible>};

} // namespace

} // namespace fc::ui
