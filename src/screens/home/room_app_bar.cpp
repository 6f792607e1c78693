/*
 * Builds the room controls of the home screen: the room's name or a plain button that opens a menu
 * of actions, the overlapping avatars of those present, and a button for the stage view. The menu
 * and the avatar stack listen to the same room holder and bring themselves up to date in sync(),
 * which their constructors also call once. A click leads to a menu, a dialog or a callback, and
 * the asynchronous ones run as detached coroutines that can outlast the handler that started them.
 * Size hints and paint code repeat the same pixel offsets, so the two must be changed together.
 */
#include "screens/home/room_app_bar.h"

#include "l10n/app_localizations.h"
#include "screens/home/audio_handoff.h"
#include "screens/home/room_confirmations.h"
#include "screens/home/room_dialogs.h"
#include "ui/art/cover_image.h"
#include "ui/art/library_avatar.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/theme/app_style.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// Avatars are 28 wide but placed 20 apart, so neighbours overlap by 8.
constexpr int kPresenceSize = 28;

// The hover, focus and press tint of a button.
void paintStateLayer(QPainter& p, const QAbstractButton& button, const QRectF& box, double radius)
{
    // Nothing is drawn for a button at rest. Otherwise the painter is left with no pen and the
    // tint as brush, so callers set their own pen afterwards.
    if (!button.underMouse() && !button.hasFocus() && !button.isDown())
        return;
    p.setPen(Qt::NoPen);
    // A press wins over hover and focus: 12% instead of 8%.
    p.setBrush(QColor::fromRgba(ui::withOpacity(ui::themeOf(&button).colors.onSurface, button.isDown() ? 0.12 : 0.08)));
    p.drawRoundedRect(box, radius, radius);
}

// Shared by sizeHint() and paintEvent(), so the title is measured with the same letter spacing it
// is drawn with.
QFont titleFont(const QWidget* widget)
{
    QFont font = ui::themeOf(widget).text.titleLarge.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    return font;
}

} // namespace

// ---- the title ----

RoomTitle::RoomTitle(const QString& name, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("roomTitle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(AppLocalizations::roomActionsTooltip());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setName(name);
}

void RoomTitle::setName(const QString& name)
{
    setText(name);
    setAccessibleName(name);
    setAccessibleDescription(AppLocalizations::roomActionsTooltip());
    // The size hint depends on the text, so the layout has to be told about a new name.
    updateGeometry();
    update();
}

QSize RoomTitle::sizeHint() const
{
    const QFontMetricsF metrics(titleFont(this));
    // Rounding up and adding one pixel leaves slack, as paintEvent() elides with whole-pixel
    // metrics. A text of 100.3 becomes 102, and with 38 for padding, gap and arrow the hint is 140
    // wide.
    const int textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(ui::layoutLine(text())))) + 1;
    return {6 + textWidth + 2 + 24 + 6, std::max(static_cast<int>(std::ceil(metrics.height())), 24) + 12};
}

QSize RoomTitle::minimumSizeHint() const
{
    // The title may shrink to 60, which leaves 22 for the elided name.
    return {6 + 24 + 24 + 6, sizeHint().height()};
}

void RoomTitle::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintStateLayer(p, *this, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    const QFont font = titleFont(this);
    p.setFont(font);
    p.setPen(QColor::fromRgba(theme.colors.onSurface));
    // Takes off the same 38 that sizeHint() adds: 12 of side padding, 2 of gap and 24 of arrow.
    // The floor of zero covers widgets narrower than that.
    const int textWidth = std::max(0, width() - 12 - 26);
    const QString shown = ui::elidedLine(QFontMetrics(font), text(), textWidth);
    const QRect textBox(6, 0, textWidth, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The arrow follows the end of the drawn text, not the edge of its box, so a short name in a
    // wide widget keeps it close. The minimum stops it from running past the box.
    const int textRight = 6 + std::min(textWidth, QFontMetrics(font).horizontalAdvance(shown));
    ui::paintIcon(p, QRectF(textRight + 2, (height() - 24) / 2.0, 24, 24), ui::icons::kExpandMore, 24, theme.colors.onSurfaceVariant);
}

// ---- the room actions ----

RoomActionsMenu::RoomActionsMenu(const RoomViewInputs& inputs, bool asTitle, QWidget* parent)
    : QWidget(parent), m_in(inputs), m_asTitle(asTitle)
{
    setObjectName(asTitle ? QStringLiteral("roomActionsTitle") : QStringLiteral("roomActionsMenu"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (asTitle)
        m_button = new RoomTitle(QString(), this);
    else
        m_button = new ui::GlyphButton(ui::icons::kMoreVert, AppLocalizations::roomActionsTooltip(), 24, this);
    m_button->setObjectName(asTitle ? QStringLiteral("roomTitle") : QStringLiteral("roomActionsButton"));
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &RoomActionsMenu::open);
    connect(&m_in.pane.room, &StateHolder::changed, this, &RoomActionsMenu::sync);
    // The signal only reports later changes, so the present room is read here.
    sync();
}

void RoomActionsMenu::sync()
{
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    // The cast holds only under this flag, since the constructor makes a RoomTitle for the title
    // form alone. Without a room the name is cleared.
    if (m_asTitle)
        static_cast<RoomTitle*>(m_button)->setName(room ? QString::fromStdString(room->name()) : QString());
}

// Works out the entries afresh from the current room on each call; no room gives an empty list.
// The stage entry is dropped when there is no callback to open it.
std::vector<RoomActionEntry> RoomActionsMenu::entries() const
{
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    if (!room)
        return {};
    std::vector<RoomActionEntry> entries = roomActionEntries(*room, m_in.pane.connection.value().connId(), m_asTitle);
    if (!m_in.openStageView)
        std::erase_if(entries, [](const RoomActionEntry& entry) { return entry.action == RoomAction::stage; });
    return entries;
}

void RoomActionsMenu::open()
{
    QList<ui::AppMenuItem> items;
    for (const RoomActionEntry& entry : entries()) {
        if (entry.dividerBefore)
            items << ui::AppMenuItem::separator();
        items << ui::AppMenuItem{.label = entry.text,
                                 .value = static_cast<int>(entry.action),
                                 .icon = entry.icon,
                                 .enabled = true,
                                 .destructive = entry.destructive};
    }
    if (items.isEmpty())
        return;
    // This widget can be destroyed while the menu is open, so the coroutine holds a guarded
    // pointer that turns null and checks it after the wait.
    QPointer<RoomActionsMenu> self(this);
    // The lambda captures nothing on purpose: parameters are kept in the coroutine's frame, while
    // captures would die with the closure when open() returns.
    auto choose = [](QPointer<RoomActionsMenu> menu, QList<ui::AppMenuItem> list) -> QCoro::Task<> {
        const std::optional<QVariant> chosen = co_await ui::showAppMenu(menu->m_button, std::move(list));
        if (chosen && menu)
            menu->run(static_cast<RoomAction>(chosen->toInt()));
    };
    startDetached(choose(self, std::move(items)), QStringLiteral("room actions"));
}

void RoomActionsMenu::run(RoomAction action)
{
    // Read again because the room may have gone while the menu was open. The copy, unlike the
    // references taken elsewhere, keeps this room alive if the holder changes during the calls
    // below.
    const protocol::Ptr<protocol::Room> room = m_in.pane.room.value();
    if (!room)
        return;
    QWidget* context = window();
    switch (action) {
    case RoomAction::playHere:
        // As in open(), the inputs are passed as parameters so that they live in the coroutine's
        // frame until the move has finished.
        startDetached([](QWidget* ctx, AudioHandoffInputs in) -> QCoro::Task<> { co_await moveAudioHere(ctx, in, true); }(
                          context, m_in.pane.handoff()),
                      QStringLiteral("play audio here"));
        break;
    case RoomAction::info: startDetached(showRoomInfoDialog(context, m_in.pane, room), QStringLiteral("room info")); break;
    case RoomAction::members: startDetached(showMembersDialog(context, m_in.pane, room), QStringLiteral("members")); break;
    case RoomAction::stage:
        if (m_in.openStageView)
            m_in.openStageView(context);
        break;
    case RoomAction::leave: startDetached(leaveRoomWithConfirm(context, m_in.pane), QStringLiteral("leave room")); break;
    case RoomAction::close: startDetached(closeRoomWithConfirm(context, m_in.pane), QStringLiteral("close room")); break;
    }
}

// ---- presence ----

PresenceAvatar::PresenceAvatar(protocol::Ptr<protocol::Member> member, int size, quint32 ringColor, QWidget* parent)
    : QWidget(parent), m_member(std::move(member)), m_size(size), m_ring(ringColor)
{
    setFixedSize(size, size);
    // Lets clicks and hover pass through to the PresenceStack beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // m_picture is made only for a member with a non-empty address. A null m_picture therefore
    // means there is no picture to wait for, which paintEvent() relies on to choose the initials.
    if (m_member && m_member->pictureUrl() && !m_member->pictureUrl()->empty()) {
        m_picture = std::make_unique<ui::CoverPicture>(this, ui::CoverImagePipeline::shared());
        m_picture->request(ui::resolveCoverUrl(QString::fromStdString(*m_member->pictureUrl()), std::nullopt),
                           ui::coverDecodeBucket(size, devicePixelRatioF()));
    }
}

PresenceAvatar::~PresenceAvatar() = default;

bool PresenceAvatar::showsPicture() const
{
    return m_picture && !m_picture->picture().isNull();
}

void PresenceAvatar::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring's pen is 2 wide and centred on this edge, so an inset of 1 keeps it inside the
    // widget: at size 28 the circle is 26 across and the ring reaches exactly to 28.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QString name = m_member ? QString::fromStdString(m_member->displayName()) : QString();
    // The name's colour is forced opaque, then mixed at 0.38 into the surface tone.
    const quint32 fill =
        ui::lerpArgb(theme.colors.surfaceContainerHigh, ui::libraryAvatarColor(theme.colors, name) | 0xFF000000u, 0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(fill));
    p.drawEllipse(circle);
    if (showsPicture()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        // The clip must be undone before the ring is drawn, or its outer half would be cut away.
        p.save();
        p.setClipPath(clip);
        ui::paintCoverPicture(p, circle, m_picture->picture());
        p.restore();
    } else if (!m_picture) {
        // A picture that failed leaves the plain fill; the initials are for members without one.
        QFont font = theme.text.labelSmall.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor::fromRgba(theme.colors.onSurface));
        p.drawText(circle, Qt::AlignCenter, ui::libraryAvatarInitials(name));
    }
    // Drawn last so that it covers the edge of the picture or fill.
    p.setPen(QPen(QColor::fromRgba(m_ring), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
}

PresenceStack::PresenceStack(const RoomViewInputs& inputs, QWidget* parent)
    : QAbstractButton(parent), m_in(inputs)
{
    setObjectName(QStringLiteral("presenceStack"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(48);
    connect(&m_in.pane.room, &StateHolder::changed, this, &PresenceStack::sync);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const protocol::Ptr<protocol::Room> room = m_in.pane.room.value())
            startDetached(showMembersDialog(window(), m_in.pane, room), QStringLiteral("members"));
    });
    sync();
}

QString PresenceStack::moreText() const
{
    return m_model.more > 0 ? QStringLiteral("+") + QString::number(m_model.more) : QString();
}

// The count adds its text and a gap of 4 only when more members exist than are shown. The 6 on the
// left is also where sync() places the first avatar.
QSize PresenceStack::sizeHint() const
{
    const QFontMetrics metrics(ui::themeOf(this).text.labelMedium.font());
    const int more = m_model.more > 0 ? 4 + metrics.horizontalAdvance(moreText()) : 0;
    return {6 + static_cast<int>(m_model.width) + more + 6, 48};
}

// Rebuilds the model from the room, an empty one if there is none, and renews tooltip and label
// every time, even when the avatars stay.
void PresenceStack::sync()
{
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    m_model = room ? presenceOf(*room) : PresenceModel{};
    setToolTip(m_model.tooltip);
    setAccessibleName(m_model.label);
    // The avatars are made again only when who is shown changes, so a queue edit does not reload
    // their pictures.
    QStringList shown;
    // The key joins connection id, name and picture address, the things an avatar is drawn from or
    // told apart by. A changed name or picture thus makes new avatars.
    for (const auto& member : m_model.shown)
        shown << QString::fromStdString(member->connId() + '\n' + member->displayName() + '\n' + member->pictureUrl().value_or(""));
    if (shown == m_shownKey && m_avatars.size() == static_cast<int>(m_model.shown.size())) {
        updateGeometry();
        update();
        return;
    }
    m_shownKey = shown;
    // The avatars are deleted at once, so the list is cleared before it can be used with dangling
    // pointers.
    qDeleteAll(m_avatars);
    m_avatars.clear();
    const quint32 ring = ui::themeOf(this).colors.surface;
    for (std::size_t j = 0; j < m_model.shown.size(); ++j) {
        auto* avatar = new PresenceAvatar(m_model.shown[j], kPresenceSize, ring, this);
        // The first three land at x 6, 26 and 46, and at y 10 to centre 28 in 48. Later children
        // lie on top, so each ring parts its avatar from the one before.
        avatar->move(6 + 20 * static_cast<int>(j), (48 - kPresenceSize) / 2);
        // A child added to a parent that is already visible stays hidden until shown.
        avatar->show();
        m_avatars << avatar;
    }
    updateGeometry();
    update();
}

void PresenceStack::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An inset of 4.5 above and below makes the tint 39 tall in a height of 48. Child avatars
    // paint after this, on top of it.
    paintStateLayer(p, *this, QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5), 20);
    if (m_model.more > 0) {
        p.setFont(theme.text.labelMedium.font());
        p.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
        // Starts at the gap of 4 after the avatars that sizeHint() reserved.
        p.drawText(QRectF(6 + m_model.width + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, moreText());
    }
}

// ---- the stage view button ----

StageViewButton::StageViewButton(const RoomViewInputs& inputs, bool withLabel, QWidget* parent)
    : QAbstractButton(parent), m_withLabel(withLabel)
{
    setObjectName(withLabel ? QStringLiteral("stageViewText") : QStringLiteral("stageViewIcon"));
    setText(AppLocalizations::stageViewLabel());
    setAccessibleName(AppLocalizations::stageViewLabel());
    setToolTip(withLabel ? AppLocalizations::stageViewTooltip() : AppLocalizations::stageViewLabel());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The callback is copied into the handler, so a click does not depend on the inputs object
    // still being there.
    connect(this, &QAbstractButton::clicked, this, [this, open = inputs.openStageView] {
        if (open)
            open(window());
    });
}

QSize StageViewButton::sizeHint() const
{
    if (!m_withLabel)
        return {46, 46};
    const QFontMetrics metrics(ui::themeOf(this).text.labelLarge.font());
    // Padding 12, icon 20 and gap 8 put the label at 40, where paintEvent() draws it. A label 80
    // wide gives a hint of 132.
    return {12 + 20 + 8 + metrics.horizontalAdvance(text()) + 12, 40};
}

void StageViewButton::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height gives the labelled form round ends. The icon form is inset by 1,
    // so at 46 by 46 a radius of 22 makes a full circle.
    if (m_withLabel)
        paintStateLayer(p, *this, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0);
    else
        paintStateLayer(p, *this, QRectF(rect()).adjusted(1, 1, -1, -1), (height() - 2) / 2.0);
    if (!m_withLabel) {
        ui::paintIcon(p, QRectF(rect()), ui::icons::kSlideshow, 24, theme.colors.onSurfaceVariant);
        return;
    }
    // A text button on the bar's dark surface: its accent is the one that reads there, never the raw seed.
    const quint32 accent = ui::buttonColors(theme, ui::ButtonVariant::text).icon;
    ui::paintIcon(p, QRectF(12, (height() - 20) / 2.0, 20, 20), ui::icons::kSlideshow, 20, accent);
    p.setFont(theme.text.labelLarge.font());
    p.setPen(QColor::fromRgba(accent));
    p.drawText(QRectF(40, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace fc::screens
