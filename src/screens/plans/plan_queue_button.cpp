/*
 * A button that is disabled, queues at the end at once, or opens a menu to choose the place. The
 * setters and the watched room's changes all lead to refresh(), which works out the form;
 * applyForm() restyles the button only when it differs. A press acts on the form last applied, so
 * anything that affects the form must be followed by refresh().
 */
#include "screens/plans/plan_queue_button.h"

#include "l10n/app_localizations.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "ui/components/icons.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <utility>

namespace fc::screens {

namespace {

using l10n::AppLocalizations;

constexpr int kQueueIconSize = 18;
constexpr int kArrowSize = 20;
// The room the arrow takes at the trailing edge: the arrow and the gap before the text.
constexpr int kArrowRoom = kArrowSize + 4;

// Draws at double resolution: size 18 gives a 36 by 36 pixel map, while the ratio of 2 lets the
// painter keep working in 18 units. The fill is needed because a new pixmap's contents are
// undefined, and painting ends before the pixmap is handed on.
QIcon queueGlyphIcon(char16_t glyph, int size, quint32 color)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ui::paintIcon(painter, QRectF(0, 0, size, size), glyph, size, color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// A missing action outranks the rest. With offerAfter set but no anchor the form is plain, since
// there is no current song to queue after.
PlanQueueButtonForm planQueueButtonForm(bool hasQueueAction, bool offerAfter, bool hasAnchor)
{
    if (!hasQueueAction)
        return PlanQueueButtonForm::disabled;
    return offerAfter && hasAnchor ? PlanQueueButtonForm::menu : PlanQueueButtonForm::plain;
}

PlanQueueButton::PlanQueueButton(const RoomHolder& room, QueueAction queueAction, bool offerAfter, QWidget* parent)
    : QPushButton(AppLocalizations::planAddToQueue(), parent)
    , m_room(room)
    , m_queueAction(std::move(queueAction))
    , m_offerAfter(offerAfter)
{
    setObjectName(QStringLiteral("planQueueButton"));
    setProperty("variant", QStringLiteral("outlined"));
    setAccessibleName(AppLocalizations::planAddToQueue());
    setIcon(queueGlyphIcon(ui::icons::kPlaylistAdd, kQueueIconSize, ui::themeOf(parent).accent.accentText));
    setIconSize(QSize(kQueueIconSize, kQueueIconSize));
    connect(this, &QPushButton::clicked, this, &PlanQueueButton::pressed);
    // Comes last because it reads the members set above and applies the first form.
    refresh();
}

void PlanQueueButton::setQueueAction(QueueAction queueAction)
{
    m_queueAction = std::move(queueAction);
    refresh();
}

void PlanQueueButton::setOfferAfter(bool offerAfter)
{
    m_offerAfter = offerAfter;
    refresh();
}

// An absent room counts as having no anchor and is tested before it is dereferenced.
bool PlanQueueButton::roomHasAnchor() const
{
    const auto& room = m_room.value();
    return room && planAnchorItemId(*room).has_value();
}

void PlanQueueButton::refresh()
{
    // The stored connection keeps repeated refreshes from connecting twice. Clearing it on
    // disconnect lets a later refresh connect again.
    if (watchesRoom() && !m_watch)
        m_watch = connect(&m_room, &StateHolder::changed, this, &PlanQueueButton::refresh);
    else if (!watchesRoom() && m_watch)
        disconnect(std::exchange(m_watch, {}));
    applyForm(planQueueButtonForm(bool(m_queueAction), m_offerAfter, watchesRoom() && roomHasAnchor()));
}

void PlanQueueButton::applyForm(PlanQueueButtonForm form)
{
    // m_formSet lets the first call through even if the form equals m_form's initial value. After
    // that, room changes that leave the form alone cost no restyling.
    if (m_formSet && form == m_form)
        return;
    m_formSet = true;
    m_form = form;
    setEnabled(form != PlanQueueButtonForm::disabled);
    // The menu form keeps room for its arrow at the trailing edge.
    setStyleSheet(form == PlanQueueButtonForm::menu ? QStringLiteral("QPushButton { padding-right: %1px; }").arg(12 + kArrowRoom)
                                                    : QString());
    updateGeometry();
    update();
}

void PlanQueueButton::pressed()
{
    switch (m_form) {
    case PlanQueueButtonForm::disabled: return;
    case PlanQueueButtonForm::plain:
        if (m_queueAction)
            m_queueAction(PlanStartMode::end);
        return;
    case PlanQueueButtonForm::menu:
        if (m_menuOpen) {
            // A second press closes the open menu.
            if (QWidget* top = window()) {
                // No pointer to the menu is kept, so it is found by object name among the window's
                // direct children. m_menuOpen is reset by openMenu() when its wait ends, not here.
                for (auto* overlay : top->findChildren<ui::ModalOverlay*>(QStringLiteral("menuOverlay"), Qt::FindDirectChildrenOnly))
                    overlay->dismiss();
            }
            return;
        }
        startDetached(openMenu(), QStringLiteral("plan queue menu"));
        return;
    }
}

QCoro::Task<> PlanQueueButton::openMenu()
{
    // The button may be destroyed while the menu is open, so this pointer is checked after the
    // wait before any member is touched.
    QPointer<PlanQueueButton> self(this);
    m_menuOpen = true;
    update();
    ui::AppMenuItem after;
    after.label = AppLocalizations::planAfterThisSong();
    // The mode travels through the menu as an int and is cast back below.
    after.value = int(PlanStartMode::afterCurrent);
    after.icon = ui::icons::kQueuePlayNext;
    ui::AppMenuItem end;
    end.label = AppLocalizations::planAtEndOfQueue();
    end.value = int(PlanStartMode::end);
    end.icon = ui::icons::kPlaylistAdd;
    QList<ui::AppMenuItem> items;
    items.append(after);
    items.append(end);
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(this, std::move(items));
    if (!self)
        co_return;
    m_menuOpen = false;
    update();
    // Dismissing the menu gives no choice. The action is tested again because setQueueAction() may
    // have emptied it meanwhile.
    if (chosen && m_queueAction)
        m_queueAction(PlanStartMode(chosen->toInt()));
}

void PlanQueueButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (m_form != PlanQueueButtonForm::menu)
        return;
    QPainter painter(this);
    // At a width of 200, left to right, x is 200 - 12 - 20 = 168 and the arrow ends 12 short of
    // the edge. applyForm() reserves 12 + 24 = 36 for it, so change these numbers together.
    const int x = layoutDirection() == Qt::RightToLeft ? 12 : width() - 12 - kArrowSize;
    const QRectF arrow(x, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize);
    ui::paintIcon(painter, arrow, ui::icons::kArrowDropDown, kArrowSize, ui::themeOf(this).colors.onSurface);
}

void PlanQueueButton::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter take the same path as a mouse click, through click() to pressed(); other
    // keys keep the base class's handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace fc::screens
