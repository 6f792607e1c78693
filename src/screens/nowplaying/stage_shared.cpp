/*
 * Turns what is known about the room's audio into at most one status message and draws it, beside
 * a round button painted by hand. The room and session state become a device record; refresh()
 * joins it with the player's and the relayed facts, and a pure function picks the message. A
 * repaint follows only when that message differs from the shown one. Measuring and painting go
 * through the same line-breaking helper, with the same font and text width, so the height promised
 * to the layout matches the text drawn.
 */
#include "screens/nowplaying/stage_shared.h"

#include "audio/bridges/youtube_driver.h"
#include "l10n/app_localizations.h"
#include "screens/home/audio_handoff.h"
#include "services/rest/api_client.h"
#include "services/rest/humanize_error.h"
#include "session/connection_controller.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/notices.h"
#include "util/room/member_labels.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QAccessibleEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr int kGap = 12;
// restyle() writes a corner radius of 28px by hand, half of this height, to get round ends. Change
// the two together.
constexpr int kButtonHeight = 56;

// The line's text style: title-medium when compact, else headline-small; weight 600, height 1.15.
ui::TextStyle statusTextStyle(const ui::AppTheme& theme, bool compact)
{
    ui::TextStyle style = compact ? theme.text.titleMedium : theme.text.headlineSmall;
    style.weight = 600;
    style.height = 1.15;
    return style;
}

// Both sizes are read when the line is measured and again when it is painted, so they live here
// rather than at either place.
int iconSizeFor(bool compact) { return compact ? 22 : 28; }
int spaceAboveFor(bool compact) { return compact ? 14 : 20; }

} // namespace

AudioDevice audioDeviceOf(const protocol::Room* room, const std::optional<std::string>& ownConnId,
                          const std::optional<std::string>& ownDeviceId)
{
    AudioDevice device;
    // Without a room or members the record keeps its defaults, neither lost nor reconnecting, so
    // stageStatusOf passes on to the player's own facts.
    if (!room || room->members().empty())
        return device;
    // An unknown or empty connection id matches nobody.
    const std::optional<std::string> connId = ownConnId && !ownConnId->empty() ? ownConnId : std::nullopt;
    const AudioSituation situation = audioSituationOf(*room, connId);
    if (situation.masterMember) {
        // Without a connection id this is false even if the master is this device, which is then
        // named like any other. When it is true the name stays empty.
        device.selfPlaying = connId && situation.masterMember->connId() == *connId;
        if (!device.selfPlaying)
            device.masterName = memberTitle(*situation.masterMember, false);
        return device;
    }
    // No member is flagged master from here on. The name is set before the next check so that both
    // the reconnecting and the lost text can use it.
    if (situation.masterDeviceMember)
        device.masterName = memberTitle(*situation.masterDeviceMember, false);
    // Only an explicit true counts as reconnecting; false or no answer falls through to lost.
    if (room->masterReconnecting() == std::optional<bool>(true)) {
        device.reconnecting = true;
        return device;
    }
    device.lost = true;
    // The id in the room's own member entry goes before the session's. If both are missing or
    // empty the field stays unset, and the lost line then appears without its button.
    if (situation.selfMember && !situation.selfMember->deviceId().empty())
        device.selfDeviceId = situation.selfMember->deviceId();
    else if (ownDeviceId && !ownDeviceId->empty())
        device.selfDeviceId = ownDeviceId;
    return device;
}

std::unique_ptr<AudioDeviceHolder> watchAudioDevice(const ValueHolder<ConnectionState>& connection,
                                                    const ValueHolder<protocol::Ptr<protocol::Room>>& room, QObject* parent)
{
    // The function keeps references to both holders, so they must outlive the returned one. The
    // list after it names the holders to watch: if the function starts to read another holder, add
    // it there too, or its changes will go unnoticed.
    return std::make_unique<AudioDeviceHolder>(
        [&connection, &room] {
            const ConnectionState& state = connection.value();
            return audioDeviceOf(room.value().get(), state.connId(), state.deviceId());
        },
        std::initializer_list<const StateHolder*>{&connection, &room}, parent);
}

// The order of the checks is the priority of the messages, since the first match returns. For
// example, a lost device with loading also true gives the cast line, never the buffering one.
std::optional<StageStatus> stageStatusOf(const StageStatusFacts& facts)
{
    using Icon = StageStatus::Icon;
    using Tone = StageStatus::Tone;
    const AudioDevice& device = facts.device;
    if (device.lost) {
        return StageStatus{Icon::cast,
                           device.masterName ? AppLocalizations::stageDeviceDisconnected(*device.masterName)
                                             : AppLocalizations::stageNoAudioDevice(),
                           Tone::onSurface, device.selfDeviceId.has_value()};
    }
    if (device.reconnecting)
        return StageStatus{Icon::sync, audioReconnectingText(device.masterName), Tone::onSurfaceVariant, false};
    if (facts.playerError)
        return StageStatus{Icon::error, humanizeError(*facts.playerError), Tone::error, false};
    // The fallback name covers a record without a name, such as that of a room with no members.
    const QString name = device.masterName.value_or(AppLocalizations::stageStudioComputer());
    // The master plays the music itself: what other devices relay about it does not apply here.
    if (!facts.isMaster && facts.stalled == std::optional<bool>(true))
        return StageStatus{Icon::hourglass, AppLocalizations::stageStalledOn(name), Tone::onSurface, false};
    if (!facts.isMaster && facts.degraded) {
        // A reason outside the three known ones still gives a line, with the general reduced-mode
        // text, so a new code from the server does not pass in silence.
        const std::string& reason = *facts.degraded;
        QString text;
        if (reason == "youtube_bridge_offline")
            text = AppLocalizations::stageBridgeOfflineOn(name);
        else if (reason == "apple_fallback_youtube")
            text = AppLocalizations::stageAppleFallbackOn(name);
        else if (reason == "youtube_signin_required")
            text = AppLocalizations::stageYouTubeSignInOn(name);
        else
            text = AppLocalizations::stageReducedModeOn(name);
        return StageStatus{Icon::info, text, Tone::onSurface, false};
    }
    // This comes before the loading check, so a master waiting for its video bridge reads that it
    // is connecting instead of buffering.
    if (facts.isMaster && facts.support == audio::PlaybackSupport::youtubeRemote && facts.youtubeBridgeOffline)
        return StageStatus{Icon::info, AppLocalizations::stageYouTubeConnecting(), Tone::onSurface, false};
    if (facts.loading)
        return StageStatus{Icon::downloading, AppLocalizations::stageBuffering(), Tone::onSurfaceVariant, false};
    return std::nullopt;
}

// Breaks the text into lines, then asks for one more line to learn whether anything is left. With
// maxLines 2 and text for three lines, two are made, the extra one is valid, and the second is
// replaced by everything from its start onward, cut with an ellipsis.
QStringList stageTextLines(const QString& full, const QFont& font, double width, int maxLines)
{
    // Lines are made of the text's head only: a few lines never show more.
    const QString text = ui::layoutLine(full);
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int lastStart = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A line has no usable start and length until it gets a width, so this must come before
        // they are read. The floor of 1 keeps a zero or negative width from reaching the layout.
        line.setLineWidth(std::max(1.0, width));
        lastStart = line.textStart();
        // A wrapped line's length includes the space it broke at, which trimmed() removes.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    // The extra line must be requested before endLayout(). The check for an empty list below
    // matters when maxLines is 0: there is then no last line to replace.
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && !lines.isEmpty())
        lines.back() = ui::elidedLine(QFontMetricsF(font), text.mid(lastStart).simplified(), width);
    return lines;
}

std::optional<QString> coverUrlOf(const protocol::Ptr<protocol::QueueItem>& item)
{
    if (!item || item->kind() == protocol::QueueItemKind::spacer || !item->track() || !item->track()->coverUrl())
        return std::nullopt;
    return QString::fromStdString(*item->track()->coverUrl());
}

std::optional<QString> httpBaseOf(const ValueHolder<QString>& serverUrl)
{
    const QString base = wsUrlToHttpBase(serverUrl.value());
    return base.isEmpty() ? std::nullopt : std::optional(base);
}

char16_t stageStatusGlyph(StageStatus::Icon icon)
{
    // With no default case, a compiler's switch warning can point out an icon added to the enum
    // but not here. The return after the switch only serves a value outside the enum.
    switch (icon) {
    case StageStatus::Icon::cast: return ui::icons::kCast;
    case StageStatus::Icon::sync: return ui::icons::kSync;
    case StageStatus::Icon::error: return ui::icons::kError;
    case StageStatus::Icon::hourglass: return ui::icons::kHourglassEmpty;
    case StageStatus::Icon::info: return ui::icons::kInfoOutline;
    case StageStatus::Icon::downloading: return ui::icons::kDownloading;
    }
    return ui::icons::kInfoOutline;
}

// --- StageStatusLine ---

StageStatusLine::StageStatusLine(Inputs inputs, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_compact(compact)
    , m_playHere(new QPushButton(AppLocalizations::playAudioHere(), this))
{
    setObjectName(QStringLiteral("StageStatusLine"));
    setAccessibleName(QString());
    m_playHere->setObjectName(QStringLiteral("stagePlayHere"));
    m_playHere->setAccessibleName(AppLocalizations::playAudioHere());
    m_playHere->setCursor(Qt::PointingHandCursor);
    // An explicit hide keeps the button hidden when the line itself is shown; otherwise Qt would
    // show it along with its parent.
    m_playHere->hide();
    // The id is read at the moment of the click, so it belongs to the latest device record. If
    // promoteMaster returns false, a notice tells the user.
    connect(m_playHere, &QPushButton::clicked, this, [this] {
        // The server's next room state clears the line; nothing changes here until then.
        if (const auto& id = m_inputs.device.value().selfDeviceId; id && !m_inputs.connection.promoteMaster(*id))
            ui::showRoomChangeNotSaved(this);
    });
    restyle();

    connect(&m_inputs.device, &StateHolder::changed, this, &StageStatusLine::refresh);
    connect(&m_inputs.isMaster, &StateHolder::changed, this, &StageStatusLine::refresh);
    connect(&m_inputs.player, &StateHolder::changed, this, &StageStatusLine::refresh);
    connect(&m_inputs.roomPlayback, &StateHolder::changed, this, &StageStatusLine::refresh);
    if (m_inputs.youtube)
        connect(m_inputs.youtube, &StateHolder::changed, this, &StageStatusLine::refresh);
    // The first call always works the line out, because m_facts is still empty and equals no
    // facts.
    refresh();
}

void StageStatusLine::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    restyle();
    // Font size, icon size and top space all depend on the flag, so the layout has to ask for the
    // height again.
    updateGeometry();
    update();
}

void StageStatusLine::restyle()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle label = theme.text.titleMedium;
    label.weight = 600;
    m_playHere->setFont(label.font(ui::textScaleOf(this)));
    m_playHere->setIcon(ui::glyphIcon(ui::icons::kSpeaker, 22, theme.colors.onSecondaryContainer));
    m_playHere->setIconSize(QSize(22, 22));
    // The placeholders are filled in order: the first arg() call takes %1 and %2 together, the
    // next puts the height into both places of %3, the last fills %4. Reordering the calls would
    // mix colours and sizes.
    m_playHere->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 28px;"
                                             " padding: 0 24px; min-width: 48px; min-height: %3px; max-height: %3px; font-size: 16px; font-weight: 600; }"
                                             "QPushButton:hover { background: %4; }"
                                             "QPushButton:focus { border: 2px solid %2; }")
                                  .arg(QColor::fromRgba(theme.colors.secondaryContainer).name(),
                                       QColor::fromRgba(theme.colors.onSecondaryContainer).name())
                                  .arg(kButtonHeight)
                                  .arg(QColor::fromRgba(theme.colors.secondaryContainer).lighter(115).name()));
}

void StageStatusLine::refresh()
{
    const audio::PlayerState& state = m_inputs.player.value();
    StageStatusFacts facts;
    facts.device = m_inputs.device.value();
    facts.isMaster = m_inputs.isMaster.value();
    facts.playerError = state.error();
    facts.loading = state.loading();
    facts.support = state.support();
    // Without a relayed state both fields stay empty, which stageStatusOf reads as neither stalled
    // nor degraded.
    if (const auto& relayed = m_inputs.roomPlayback.value()) {
        facts.stalled = relayed->stalled();
        facts.degraded = relayed->degraded();
    }
    // The video driver is asked only where its answer can matter.
    if (facts.isMaster && facts.support == audio::PlaybackSupport::youtubeRemote && m_inputs.youtube)
        facts.youtubeBridgeOffline = m_inputs.youtube->value().availability == audio::YouTubeAvailability::bridgeOffline;
    if (m_facts == facts)
        return;
    m_facts = facts;
    ++m_evaluations;
    std::optional<StageStatus> next = stageStatusOf(facts);
    // Different facts can give the same line, as when loading starts while the device is lost. The
    // evaluation is counted, but nothing is laid out, repainted or announced again.
    if (next == m_status)
        return;
    m_status = std::move(next);
    m_playHere->setVisible(m_status && m_status->playHere);
    // The name must be set before the accessibility event below, since a screen reader answers
    // that event by reading it.
    setAccessibleName(m_status ? m_status->text : QString());
    setVisible(m_status.has_value());
    updateGeometry();
    update();
    if (m_status && QAccessible::isActive()) {
        // A live region: the new text is announced without moving the focus.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

quint32 StageStatusLine::toneColor() const
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    switch (m_status ? m_status->tone : StageStatus::Tone::onSurface) {
    case StageStatus::Tone::onSurfaceVariant: return colors.onSurfaceVariant;
    case StageStatus::Tone::error: return colors.error;
    case StageStatus::Tone::onSurface: break;
    }
    return colors.onSurface;
}

// The taller of icon and text wins. In compact form at a style size of 16, one line takes 18.4,
// rounded up to 19, so the icon's 22 decides; two lines take 36.8, rounded up to 37, and the text
// decides.
int StageStatusLine::lineHeightFor(int width) const
{
    if (!m_status)
        return 0;
    const ui::TextStyle style = statusTextStyle(ui::themeOf(this), m_compact);
    const QFont font = style.font(ui::textScaleOf(this));
    const int icon = iconSizeFor(m_compact);
    const QStringList lines = stageTextLines(m_status->text, font, std::max(1, width - icon - kGap), 2);
    const int textHeight = int(std::ceil(lines.size() * style.size * style.height));
    return std::max(icon, textHeight);
}

int StageStatusLine::heightForWidth(int width) const
{
    if (!m_status)
        return 0;
    // A compact status with a 22 pixel line and the button needs 14 + 22 + 12 + 56 = 104.
    // resizeEvent() places the button by the same sums, so change them together.
    int height = spaceAboveFor(m_compact) + lineHeightFor(width);
    if (m_status->playHere)
        height += kGap + kButtonHeight;
    return height;
}

QSize StageStatusLine::sizeHint() const
{
    if (!m_status)
        return {0, 0};
    const ui::TextStyle style = statusTextStyle(ui::themeOf(this), m_compact);
    // The preferred width holds the whole text on one line; wrapping starts only when the layout
    // grants less.
    const int textWidth = int(std::ceil(QFontMetricsF(style.font(ui::textScaleOf(this))).horizontalAdvance(ui::layoutLine(m_status->text))));
    const int lineWidth = iconSizeFor(m_compact) + kGap + textWidth;
    const int width = std::max(lineWidth, m_status->playHere ? m_playHere->sizeHint().width() : 0);
    return {width, heightForWidth(width)};
}

QSize StageStatusLine::minimumSizeHint() const
{
    // A zero minimum lets a layout make the line narrower than its text, which then wraps and is
    // cut.
    return {0, 0};
}

QRect StageStatusLine::lineRect() const
{
    return QRect(0, spaceAboveFor(m_compact), width(), lineHeightFor(width()));
}

void StageStatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect line = lineRect();
    const QSize hint = m_playHere->sizeHint();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the line at 14 and
    // 22 high, bottom() is 35 and the button starts at 48. Its width is at least 48 but never more
    // than the widget's own.
    m_playHere->setGeometry(0, line.bottom() + 1 + kGap, std::min(width(), std::max(48, hint.width())), kButtonHeight);
}

void StageStatusLine::paintEvent(QPaintEvent*)
{
    if (!m_status)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    const ui::TextStyle style = statusTextStyle(theme, m_compact);
    const quint32 color = toneColor();
    const QRect line = lineRect();
    const int icon = iconSizeFor(m_compact);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = style.font(ui::textScaleOf(this));
    const QStringList lines = stageTextLines(m_status->text, font, std::max(1, line.width() - icon - kGap), 2);
    // This is the height of a single text line. At a style size of 32 it is 36.8, so a 28 pixel
    // icon moves down by 4.4; an icon taller than the line stays at the top.
    const double lineHeight = style.size * style.height;
    // The icon sits level with the first line.
    const double iconTop = line.top() + std::max(0.0, (std::min<double>(line.height(), lineHeight) - icon) / 2);
    ui::paintIcon(painter, QRectF(0, iconTop, icon, icon), stageStatusGlyph(m_status->icon), icon, color);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(color));
    const QFontMetricsF metrics(font);
    double y = line.top();
    for (const QString& text : lines) {
        // drawText() takes a baseline, so the font's own height is centred in the line first. With
        // a line of 27.6, a font height of 24 and an ascent of 19, the baseline lies 20.8 below
        // the line's top.
        const double baseline = y + (lineHeight - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(icon + kGap, baseline), text);
        y += lineHeight;
    }
}

// --- StageRoundButton ---

StageRoundButton::StageRoundButton(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The action is looked up at each click, so setFields() can replace it without connecting
    // again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_fields.onPressed)
            m_fields.onPressed();
    });
    setFields(std::move(fields));
}

void StageRoundButton::setFields(Fields fields)
{
    // The fields are stored first because sizeHint() below reads the new size from them.
    m_fields = std::move(fields);
    setToolTip(m_fields.label);
    setAccessibleName(m_fields.label);
    setEnabled(bool(m_fields.onPressed));
    setFixedSize(sizeHint());
    update();
}

QSize StageRoundButton::sizeHint() const
{
    // A fractional size is rounded up so that the disc fits: 71.2 gives a 72 pixel square, while
    // the disc is still painted at 71.2.
    const int side = int(std::ceil(m_fields.size));
    return {side, side};
}

void StageRoundButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StageRoundButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StageRoundButton::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    const bool enabled = isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, m_fields.size, m_fields.size);
    quint32 iconColor = 0;
    if (m_fields.primary) {
        painter.setPen(Qt::NoPen);
        // A zero surfaceContainerHighest counts as not set, and the disabled disc then takes the
        // plain surface colour.
        painter.setBrush(QColor::fromRgba(enabled ? colors.primary
                                                  : (colors.surfaceContainerHighest ? colors.surfaceContainerHighest : colors.surface)));
        painter.drawEllipse(disc);
        iconColor = enabled ? colors.onPrimary : colors.onSurfaceVariant;
    } else {
        QColor dim = QColor::fromRgba(colors.onSurfaceVariant);
        dim.setAlphaF(0.38f);
        // rgba() keeps the 0.38 alpha that makes a disabled icon faint; rgb() would drop it.
        iconColor = enabled ? colors.onSurface : dim.rgba();
    }
    // The ripple: a veil of the icon colour while hovered, focused or held.
    if (enabled && (isDown() || m_hovered || hasFocus())) {
        // The veil goes over the disc but under the icon, which keeps its full colour. Being held
        // takes precedence over hover and focus, with 0.16 instead of 0.08.
        QColor veil = QColor::fromRgba(iconColor);
        veil.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawEllipse(disc);
    }
    ui::paintIcon(painter, disc, m_fields.icon, m_fields.size / 2, iconColor);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(colors.onSurface), 2));
        // A pen of width 2 is centred on its outline, so with an inset of 2 the focus ring covers
        // 1 to 3 pixels from the edge and is not clipped.
        painter.drawEllipse(disc.adjusted(2, 2, -2, -2));
    }
}

ui::TextStyle styled(ui::TextStyle style, int weight, double letterSpacing, double height)
{
    // Weight and letter spacing are always overwritten, so leaving out the spacing resets the
    // theme's to 0. Leaving out the height keeps the theme's.
    style.weight = weight;
    style.letterSpacing = letterSpacing;
    if (height > 0)
        style.height = height;
    return style;
}

double lineHeightOf(const ui::TextStyle& style)
{
    // A height above 0 is a factor on the size: 16 at 1.15 gives 18.4, rounded up to 19. Otherwise
    // the font's natural height is used.
    return std::ceil(style.height > 0 ? style.size * style.height : QFontMetricsF(style.font()).height());
}

} // namespace fc::screens
