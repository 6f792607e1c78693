/*
 * Shows a strip of member avatars beside or above a content widget and keeps it in step with the
 * room, the connection, the viewed owner, the layout scope and the frame's width. Changes to these
 * lead to LibraryRailFrame::sync(), which replaces the rail and its divider only when the
 * placement changes, then hands the rail a fresh model. UserRail rebuilds its avatars only when
 * that model differs. A tap travels the other way: the avatar passes its user id to onSelect and
 * marks nothing itself, so the highlight moves with the next model.
 */
#include "screens/library/library_rail.h"

#include "l10n/library_texts.h"
#include "screens/home/room_navigation.h"
#include "screens/home/room_view_inputs.h"
#include "screens/library/library_screen_rules.h"
#include "ui/art/library_avatar.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/avatar_drop_zone.h"
#include "ui/layout/app_layout.h"
#include "ui/theme/color_tokens.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace fc::screens {

using l10n::LibraryTexts;

namespace {

constexpr int kVerticalRailWidth = 72;
constexpr int kHorizontalRailHeight = 64;
constexpr int kVerticalSpacer = 10;
constexpr int kHorizontalSpacer = 12;

// Without a user the result is nullopt, which sync() takes both as an input to the placement and
// as a reason to leave the rail unfilled.
std::optional<std::string> userIdOf(const ConnectionState& state)
{
    return state.user() ? std::optional(state.user()->id()) : std::nullopt;
}

} // namespace

// ---- the rail ----

UserRail::UserRail(Qt::Orientation orientation, ui::LibraryAvatarDropRegistry& drops,
                   std::function<void(const std::string&)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_drops(drops)
    , m_onSelect(std::move(onSelect))
    , m_scroll(new QScrollArea(this))
{
    const bool vertical = orientation == Qt::Vertical;
    setObjectName(vertical ? QStringLiteral("userRailVertical") : QStringLiteral("userRailHorizontal"));
    setAccessibleName(LibraryTexts::memberRail());
    if (vertical)
        setFixedWidth(kVerticalRailWidth);
    else
        setFixedHeight(kHorizontalRailHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The avatars take the focus, not the strip around them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Scrolling is possible only along the line of avatars; the other dimension is fixed above.
    m_scroll->setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    // The model is still empty here, so this makes an empty strip and hides the rail until
    // setModel() brings entries.
    rebuild();
}

QList<ui::LibraryAvatar*> UserRail::avatars() const
{
    return m_strip ? m_strip->findChildren<ui::LibraryAvatar*>() : QList<ui::LibraryAvatar*>();
}

void UserRail::setModel(MemberRailModel model)
{
    // An equal model keeps the present widgets, and with them focus and scroll position; sync()
    // relies on this because it also runs on every resize.
    if (model == m_model)
        return;
    m_model = std::move(model);
    rebuild();
}

void UserRail::rebuild()
{
    const bool vertical = m_orientation == Qt::Vertical;
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    // The two layout classes are siblings, so one branch is cast to give the conditional a common
    // type.
    QBoxLayout* line = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(strip)) : new QHBoxLayout(strip);
    line->setContentsMargins(vertical ? 0 : 12, vertical ? 12 : 0, vertical ? 0 : 12, vertical ? 12 : 0);
    // Gaps come only from the explicit spacers. A column of three entries runs: avatar, 10,
    // separator, 10, avatar, 10, avatar, 10, then the stretch that packs them at the top.
    line->setSpacing(0);
    const int spacer = vertical ? kVerticalSpacer : kHorizontalSpacer;
    const ui::AppTheme& theme = ui::themeOf(this);
    for (std::size_t i = 0; i < m_model.entries.size(); ++i) {
        const MemberRailEntry& entry = m_model.entries[i];
        const std::string userId = entry.userId.toStdString();
        // The id is captured by value because entry refers into m_model, which the tap itself may
        // cause to be replaced.
        ui::LibraryAvatar::Fields fields = memberAvatarFields(entry, static_cast<int>(i) == m_model.selected, [this, userId] {
            if (m_onSelect)
                m_onSelect(userId);
        });
        fields.selectionRing = true;
        auto* avatar = new ui::LibraryAvatar(std::move(fields), nullptr, ui::animationDriverOf(this));
        avatar->setAccessibleName(entry.label);
        auto* zone = new ui::AvatarDropZone(&m_drops, entry.userId, entry.shareLevel, entry.isSelf, avatar, strip);
        zone->setObjectName(QStringLiteral("avatar-drop-") + entry.userId);
        zone->setFixedSize(avatar->sizeHint());
        line->addWidget(zone, 0, Qt::AlignCenter);
        if (i == 0) {
            line->addSpacing(spacer);
            // The orientation flag is the reverse of the one for the frame's divider: this line
            // crosses the strip, while that one runs along it.
            QWidget* separator = dividerLine(ui::withOpacity(theme.colors.outlineVariant, 0.8), !vertical, strip);
            separator->setObjectName(QStringLiteral("userRailSeparator"));
            if (vertical)
                separator->setFixedWidth(32);
            else
                separator->setFixedHeight(32);
            line->addWidget(separator, 0, Qt::AlignCenter);
        }
        line->addSpacing(spacer);
    }
    line->addStretch(1);
    // The old strip goes with setWidget; an avatar's own tap may be running, so replace it later.
    if (QWidget* old = m_scroll->takeWidget()) {
        // takeWidget() leaves the old strip without an owner, so the deferred delete is what frees
        // it.
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(strip);
    // setWidget turns the background on; the rail shows the page under it.
    strip->setAutoFillBackground(false);
    m_strip = strip;
    // sync() reads this flag back through isHidden(), which, unlike isVisible(), does not depend
    // on whether the window is shown yet.
    setVisible(!m_model.entries.empty());
}

// ---- the frame ----

LibraryRailFrame::LibraryRailFrame(const LibraryRailInputs& inputs, bool embedded,
                                   std::function<void(const std::string&)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_embedded(embedded)
    , m_onSelect(std::move(onSelect))
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(QStringLiteral("libraryRailFrame"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The inputs are held by reference, so the caller's struct must outlive the frame.
    connect(&m_in.room, &StateHolder::changed, this, &LibraryRailFrame::sync);
    connect(&m_in.connection, &StateHolder::changed, this, &LibraryRailFrame::sync);
    connect(&m_in.viewedOwner, &StateHolder::changed, this, &LibraryRailFrame::sync);
    if (ui::AppLayoutScope* scope = ui::AppLayoutScope::of(parent)) {
        m_scope = scope;
        connect(scope, &ui::AppLayoutScope::changed, this, &LibraryRailFrame::sync);
    }
    sync();
}

// The content must not be null, nor the widget already set, since the previous one is scheduled
// for deletion. It is appended with all the stretch, so it follows a rail and divider that sync()
// has already inserted.
void LibraryRailFrame::setContent(QWidget* content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    content->setParent(this);
    m_layout->addWidget(content, 1);
    content->show();
}

void LibraryRailFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The placement depends on width(), so a resize alone can move, add or remove the rail.
    sync();
}

void LibraryRailFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's class is known once the frame is in its window.
    if (ui::AppLayoutScope* scope = ui::AppLayoutScope::of(this); scope && scope != m_scope) {
        // Showing the frame again in the same scope does not get here, which avoids a second
        // connection to it.
        m_scope = scope;
        connect(scope, &ui::AppLayoutScope::changed, this, &LibraryRailFrame::sync);
    }
    sync();
}

void LibraryRailFrame::sync()
{
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    const std::optional<std::string> ownUser = userIdOf(m_in.connection.value());
    const RailPlacement placement =
        railPlacement(m_embedded, room != nullptr, ownUser.has_value(), ui::AppLayout::of(this).windowClass, width());
    if (static_cast<int>(placement) != m_placement) {
        m_placement = static_cast<int>(placement);
        // Immediate deletion differs from the deferred one in rebuild(): the viewed owner is no
        // input to the placement, so a tap that only changes the owner goes through setModel()
        // instead.
        delete m_rail;
        m_rail = nullptr;
        delete m_divider;
        m_divider = nullptr;
        if (placement != RailPlacement::none) {
            const bool vertical = placement == RailPlacement::vertical;
            m_layout->setDirection(vertical ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            m_rail = new UserRail(vertical ? Qt::Vertical : Qt::Horizontal, m_in.drops, m_onSelect, this);
            m_divider = dividerLine(ui::themeOf(this).colors.outlineVariant, vertical, this);
            // Indexes 0 and 1 put the rail and divider ahead of the content, whether or not it has
            // been set yet.
            m_layout->insertWidget(0, m_rail);
            m_layout->insertWidget(1, m_divider);
        }
        // A new rail is still empty at this point, so one sync() can emit twice, here and after
        // the model is filled in; listeners should tolerate that.
        emit railChanged();
    }
    if (!m_rail || !room || !ownUser)
        return;
    // This runs on each pass that has a rail, even if nothing changed, so the callback has to be
    // cheap when repeated.
    if (m_in.warmSharedViews)
        m_in.warmSharedViews(*room, *ownUser);
    // A copy is needed: model() returns a reference to the member that setModel() overwrites, and
    // comparing that with itself would never show a change.
    const MemberRailModel before = m_rail->model();
    m_rail->setModel(memberRailModel(room.get(), ownUser, m_in.viewedOwner.value()));
    // The divider goes with the rail when nobody shares.
    m_divider->setVisible(!m_rail->isHidden());
    if (!(before == m_rail->model()))
        emit railChanged();
}

} // namespace fc::screens
