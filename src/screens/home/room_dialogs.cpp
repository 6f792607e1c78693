/*
 * Builds the members dialog and the room info dialog, and shows each in a modal overlay whose
 * closing the calling coroutine awaits. Both hand the overlay a placement callback that first
 * fixes the content's width and then measures its height, because wrapping rows and the invitation
 * depend on that width. The contents hold the overlay through a QPointer and close it with
 * dismiss(). Confirmed actions run detached, so they can outlast the dialog that started them. The
 * room info dialog also closes itself when left idle.
 */
#include "screens/home/room_dialogs.h"

#include "l10n/app_localizations.h"
#include "screens/home/member_row.h"
#include "screens/home/room_confirmations.h"
#include "screens/home/room_parts.h"
#include "screens/room/room_join_poster.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Member;
using protocol::Ptr;
using protocol::Room;
namespace parts = room_parts;

namespace {

// Side padding of the content, and also the least distance the panel keeps from the area's top and
// bottom.
constexpr int kDialogPadding = 24;
constexpr int kDialogWindowMargin = 8;

// A scroll area as tall as its content at its width (up to what its window leaves), so rows whose
// badges wrap are not cut.
class FittingScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QWidget* inner = widget();
        if (!inner)
            return {};
        const int innerWidth = width() - 2 * frameWidth();
        // Before the first layout the width may not be usable yet, and some content has no height
        // that depends on width: both give -1 and fall back to the plain size hint.
        const int forWidth = inner->hasHeightForWidth() && innerWidth > 0 ? inner->heightForWidth(innerWidth) : -1;
        const int height = forWidth > 0 ? forWidth : inner->sizeHint().height();
        return {inner->sizeHint().width() + 2 * frameWidth(), height + 2 * frameWidth()};
    }
};

// Places a dialog whose content is `contentWidth(window width)` wide: the panel adds its padding
// where the window leaves room for it, and never leaves the window.
ui::ModalOverlay::Placement dialogPlacement(std::function<int(int)> contentWidth, QWidget* content, QVBoxLayout* margins)
{
    // The content is held by a QPointer as the callback can run after it is gone. `margins` is the
    // content's own layout and lives no longer than it, so it is touched only inside the content
    // check.
    return [contentWidth = std::move(contentWidth), content = QPointer<QWidget>(content), margins](const QRect& area,
                                                                                                     const QSize&) {
        // This call also applies the width to the list or the invitation, so it must come before
        // the height is measured.
        const int inner = contentWidth(area.width());
        // An inner width of 400 in an area of 800 gives a panel of 448 with 24 px at each side. In
        // an area of 420 the panel is held to 404, and the sides shrink to 2 px.
        const int panelWidth = qMin(inner + 2 * kDialogPadding, area.width() - 2 * kDialogWindowMargin);
        const int side = qMax(0, (panelWidth - inner) / 2);
        int height = 0;
        if (content) {
            margins->setContentsMargins(side, 0, side, 0);
            content->setFixedWidth(panelWidth);
            // Makes the layout take in the new margins and width now; otherwise the next line
            // could measure the old arrangement.
            margins->activate();
            const int forWidth = content->heightForWidth(panelWidth);
            // The panel's own top and bottom padding around the content.
            height = (forWidth > 0 ? forWidth : content->sizeHint().height()) + 24 + 20;
        }
        // An area 600 high allows at most 552; the members list then scrolls.
        height = qMin(height, area.height() - 2 * kDialogPadding);
        return QRect(area.x() + (area.width() - panelWidth) / 2, area.y() + (area.height() - height) / 2, panelWidth, height);
    };
}

QLabel* dialogTitle(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    // Room names are typed by people: as plain text, markup in a name is shown literally and not
    // interpreted.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(theme.text.headlineSmall.font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurface)));
    return title;
}

// Restarts a 10 s timer on every pointer press over the dialog and closes the dialog when it
// fires. The presses still reach the dialog's controls: it only watches them.
class AutoDismiss final : public QObject {
public:
    AutoDismiss(Scheduler& scheduler, ui::ModalOverlay* dialog)
        : QObject(dialog)
        , m_scheduler(scheduler)
        , m_dialog(dialog)
    {
        // Installed on the application because a press goes to the control under the pointer, and
        // a filter on the dialog alone would miss it. As a child of the dialog this object is
        // deleted with it, and its destructor takes the filter out again.
        qApp->installEventFilter(this);
        arm();
    }
    ~AutoDismiss() override { qApp->removeEventFilter(this); }

    void arm()
    {
        // Assigning the new timer replaces the previous one, which is what restarts the count. The
        // callback holds its own guarded pointer and leaves a dialog that is already closed alone.
        m_timer = m_scheduler.singleShot(kRoomInfoIdleClose, [dialog = m_dialog] {
            if (dialog && !dialog->isClosed())
                dialog->dismiss();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The widget check comes before the cast because an application-wide filter also sees
        // events for objects that are not widgets, such as windows.
        if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) && watched->isWidgetType() && m_dialog) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_dialog || m_dialog->isAncestorOf(widget))
                arm();
        }
        return false;
    }

private:
    Scheduler& m_scheduler;
    QPointer<ui::ModalOverlay> m_dialog;
    std::unique_ptr<Timer> m_timer;
};

// The members dialog's content: the title, the member rows and the actions.
class MembersDialog final : public QWidget {
public:
    // Builds title, rows and actions once from the room passed in; nothing in this class rebuilds
    // them when the membership changes. `context` is the widget the dialog was opened from, and
    // `route` the overlay that shows it.
    MembersDialog(QWidget* context, RoomPaneInputs inputs, const Room& room, ui::ModalOverlay& route)
    {
        setObjectName(QStringLiteral("membersDialog"));
        auto* column = new QVBoxLayout(this);
        m_margins = column;
        column->setSpacing(16);
        column->addWidget(dialogTitle(membersDialogTitle(room.members().size()), this));
        auto* area = new FittingScrollArea(this);
        area->setObjectName(QStringLiteral("membersDialogList"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->viewport()->setAutoFillBackground(false);
        // The rows stand on the dialog's own surface.
        area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const Ptr<Member>& member : room.members()) {
            if (member)
                rows->addWidget(new MemberRow(inputs, member, true, list));
        }
        area->setWidget(list);
        m_list = area;
        // The stretch goes to the list, so when the panel's height is capped the list scrolls
        // while title and actions keep their size.
        column->addWidget(area, 1);

        // The actions wrap onto a second line in a narrow window rather than being cut.
        auto* actions = new QWidget(this);
        auto* buttons = new ui::WrapRowLayout(8, actions);
        buttons->setLineAlignment(Qt::AlignTrailing);
        // closeDialog is handed to a detached coroutine that may finish after the overlay is gone,
        // hence a guarded pointer and no plain reference.
        const QPointer<ui::ModalOverlay> dialog(&route);
        const auto closeDialog = [dialog] {
            if (dialog)
                dialog->dismiss();
        };
        // Confirmations are asked from the widget that opened this dialog, so closing the dialog
        // in the meantime does not end the coroutine through its guard.
        const QPointer<QWidget> opener(context);
        for (const MembersDialogAction action : membersDialogActions(room.members().size())) {
            QPushButton* button = nullptr;
            switch (action) {
            case MembersDialogAction::disconnectOthers:
                button = parts::glyphButton(AppLocalizations::roomDisconnectOthers(), std::nullopt, QStringLiteral("text"), false, this);
                button->setObjectName(QStringLiteral("membersDisconnectOthers"));
                // closeDialog travels as the follow-up callback: the dialog closes only once the
                // request has gone out, not on the click.
                connect(button, &QPushButton::clicked, this, [opener, inputs, closeDialog] {
                    if (opener)
                        startDetached(disconnectOthersWithConfirm(opener, inputs, closeDialog), QStringLiteral("disconnect others"));
                });
                break;
            case MembersDialogAction::closeRoom:
                button = parts::glyphButton(AppLocalizations::roomCloseRoom(), std::nullopt, QStringLiteral("text"), true, this);
                button->setObjectName(QStringLiteral("membersCloseRoom"));
                connect(button, &QPushButton::clicked, this, [opener, inputs, closeDialog] {
                    if (opener)
                        startDetached(closeRoomWithConfirm(opener, inputs, closeDialog), QStringLiteral("close room"));
                });
                break;
            case MembersDialogAction::done:
                button = parts::glyphButton(AppLocalizations::doneButton(), std::nullopt, QStringLiteral("text"), false, this);
                button->setObjectName(QStringLiteral("membersDone"));
                connect(button, &QPushButton::clicked, this, closeDialog);
                break;
            }
            // The cases above each set the button. An action added without a case would arrive
            // here with a null pointer.
            button->setParent(actions);
            buttons->addWidget(button);
        }
        column->addWidget(actions);
    }

    QVBoxLayout* margins() const { return m_margins; }
    QWidget* list() const { return m_list; }

private:
    QVBoxLayout* m_margins;
    QWidget* m_list;
};

// The room info dialog's content: the room's name, "Scan to join" and the invitation.
class RoomInfoDialog final : public QWidget {
public:
    // Room id, name and join code are copied as they are at opening. The LAN origin is kept by
    // reference, so it must outlive the dialog.
    RoomInfoDialog(RoomPaneInputs inputs, const Room& room, const QString& serverUrl, ui::ModalOverlay& route)
        : m_lanOrigin(inputs.lanOrigin)
        , m_serverUrl(serverUrl)
        , m_roomId(room.id())
        , m_joinCode(joinCodeOf(room))
    {
        setObjectName(QStringLiteral("roomInfoDialog"));
        // Taken from the overlay, as this widget has no parent yet to find a theme through.
        const ui::AppTheme& theme = ui::themeOf(&route);
        auto* column = new QVBoxLayout(this);
        m_margins = column;
        column->setSpacing(16);
        column->addWidget(dialogTitle(QString::fromStdString(room.name()), this));
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("roomInfoContent"));
        auto* content = new QVBoxLayout(m_content);
        content->setContentsMargins(0, 0, 0, 0);
        content->setSpacing(12);
        auto* scan = new QLabel(AppLocalizations::roomInfoScanToJoin(), m_content);
        scan->setTextFormat(Qt::PlainText);
        scan->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurfaceVariant)));
        content->addWidget(scan);
        m_slot = content;
        column->addWidget(m_content, 0, Qt::AlignHCenter);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* close = parts::glyphButton(AppLocalizations::dialogClose(), std::nullopt, QStringLiteral("text"), false, this);
        close->setObjectName(QStringLiteral("roomInfoClose"));
        const QPointer<ui::ModalOverlay> dialog(&route);
        connect(close, &QPushButton::clicked, this, [dialog] {
            if (dialog)
                dialog->dismiss();
        });
        buttons->addWidget(close);
        column->addLayout(buttons);
        // The link follows the LAN origin once the server has told it.
        connect(&m_lanOrigin, &StateHolder::changed, this, [this] { rebuildInvite(); });
        // Asked only after the connection is made, so that even an immediate answer reaches
        // rebuildInvite().
        askForLanOrigin(m_lanOrigin);
    }

    QVBoxLayout* margins() const { return m_margins; }
    QWidget* content() const { return m_content; }

    // Called by the placement callback, and thereby the first to build the invitation at its real
    // width. The placement can run again with the same width, and the early return then keeps the
    // existing block. m_width starts at 0, so a first positive width always gets through.
    void setContentWidth(int width)
    {
        if (width == m_width)
            return;
        m_width = width;
        m_content->setFixedWidth(width);
        // Forced, because the link is usually the same after a change of width and the block would
        // otherwise keep its old size.
        rebuildInvite(true);
    }

private:
    // Replaces the invitation block when its link has changed. An answer about the LAN origin that
    // leads to the same link keeps the block in place.
    void rebuildInvite(bool force = false)
    {
        const QString link = roomJoinLink(m_serverUrl, knownLanOrigin(m_lanOrigin), m_roomId);
        if (m_invite && link == m_link && !force)
            return;
        // Deleting the widget also removes it from the layout, so the new block takes its place
        // below the label; on the first run the pointer is null and this does nothing.
        delete m_invite;
        m_link = link;
        auto* invite = new RoomInviteBlock(link, m_joinCode, m_width, m_content);
        m_invite = invite;
        m_slot->addWidget(invite);
        // A child created under a visible parent starts hidden, and layouts leave hidden widgets
        // out: without this the block would be missing from a height measured right away.
        invite->show();
    }

    AsyncValue<std::optional<QString>>& m_lanOrigin;
    QString m_serverUrl;
    std::string m_roomId;
    std::optional<QString> m_joinCode;
    QVBoxLayout* m_margins;
    QWidget* m_content;
    QVBoxLayout* m_slot;
    QPointer<QWidget> m_invite;
    QString m_link;
    int m_width = 0;
};

} // namespace

QCoro::Task<> showMembersDialog(QWidget* context, RoomPaneInputs inputs, Ptr<Room> room)
{
    if (!context || !context->window() || !room)
        co_return;
    auto* overlay = new ui::ModalOverlay(context->window(), ui::ModalOverlay::Kind::dialog, 560);
    auto* dialog = new MembersDialog(context, inputs, *room, *overlay);
    overlay->setContent(dialog);
    QWidget* list = dialog->list();
    overlay->setPlacement(dialogPlacement(
        [list](int windowWidth) {
            const int width = membersDialogContentWidth(windowWidth);
            // The rows may wrap at this width, so the list gets it before dialogPlacement asks for
            // the height.
            list->setFixedWidth(width);
            return width;
        },
        dialog, dialog->margins()));
    co_await overlay->closed();
}

QCoro::Task<> showRoomInfoDialog(QWidget* context, RoomPaneInputs inputs, Ptr<Room> room)
{
    if (!context || !context->window() || !room)
        co_return;
    // The server address is read once, as the dialog opens.
    const QString serverUrl = inputs.serverUrl.value();
    auto* overlay = new ui::ModalOverlay(context->window(), ui::ModalOverlay::Kind::dialog, 560);
    auto* dialog = new RoomInfoDialog(inputs, *room, serverUrl, *overlay);
    overlay->setContent(dialog);
    overlay->setPlacement(dialogPlacement(
        [dialog](int windowWidth) {
            const int width = roomInfoContentWidth(windowWidth);
            dialog->setContentWidth(width);
            return width;
        },
        dialog, dialog->margins()));
    // The overlay is its parent and deletes it, so no pointer is kept here.
    new AutoDismiss(inputs.scheduler, overlay);
    co_await overlay->closed();
}

} // namespace fc::screens
