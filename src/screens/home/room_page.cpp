/*
 * Shows a room as a heading, a plain list of member lines, a leave button and an optional
 * invitation. The constructor builds the widgets once and connects the room and connection holders
 * to sync(), which then rewrites just the texts from their current values. Nothing is cached
 * between runs, so sync() can be called at any time after construction.
 */
#include "screens/home/room_page.h"

#include "l10n/app_localizations.h"
#include "ui/components/theme_scope.h"
#include "util/room/member_labels.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {
// Compared with the page's own width: 639 stacks the parts, 640 puts them side by side.
constexpr int kSideBySideWidth = 640;
} // namespace

InterimRoomPage::InterimRoomPage(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("roomPage"));
    // A page built without a parent looks its theme up from itself.
    const ui::AppTheme& theme = ui::themeOf(parent ? parent : this);
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("roomHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setWordWrap(true);
    m_heading->setFont(theme.text.headlineSmall.font());
    column->addWidget(m_heading);
    m_members = new QListWidget(this);
    m_members->setObjectName(QStringLiteral("roomMembers"));
    m_members->setAccessibleName(QStringLiteral("Members"));
    column->addWidget(m_members, 1);
    auto* leave = new QPushButton(AppLocalizations::homeLeaveRoom(), this);
    leave->setObjectName(QStringLiteral("leaveRoom"));
    leave->setProperty("variant", QStringLiteral("outlined"));
    connect(leave, &QPushButton::clicked, this, [this] { m_in.connection.leaveRoom(); });
    column->addWidget(leave, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    // Two ways lead to no invitation: no builder was given, or the builder returned null. The row
    // then holds the member column alone.
    if (m_in.invite) {
        if (QWidget* invite = m_in.invite(this))
            row->addWidget(invite, 0, Qt::AlignTop);
    }
    connect(&m_in.room, &StateHolder::changed, this, &InterimRoomPage::sync);
    connect(&m_in.connection, &StateHolder::changed, this, &InterimRoomPage::sync);
    // Fills the page from the values already held, without waiting for a first change.
    sync();
}

void InterimRoomPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A narrow window puts the invitation under the members.
    m_row->setDirection(width() < kSideBySideWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void InterimRoomPage::sync()
{
    // Without a room the page keeps its last heading and list.
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    if (!room)
        return;
    m_heading->setText(QString::fromStdString(room->name()));
    const std::optional<std::string>& ownConn = m_in.connection.value().connId();
    // The list is rebuilt from nothing, so a selection does not survive a change.
    m_members->clear();
    for (const auto& member : room->members()) {
        if (!member)
            continue;
        // Until this device's connection id is known, no line is marked as its own.
        const bool own = ownConn && member->connId() == *ownConn;
        QString line = memberTitle(*member, own) + QStringLiteral(" · ") + memberSubtitle(*member, own, room->members());
        if (member->connId() == room->masterConnId())
            line += QStringLiteral(" · ") + AppLocalizations::homePlaysAudio();
        m_members->addItem(line);
    }
}

} // namespace fc::screens
