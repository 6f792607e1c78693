/*
 * Paints a custom button that sums up a room's playback settings and opens the sheet for them.
 * sync() turns the room into a PlaybackBarText and caches it in m_text; paintEvent() draws from
 * that cache and never reads the room. Room changes that leave the texts and icon as they were end
 * in sync() without a repaint. Mouse and keyboard activation both arrive at the clicked signal,
 * which starts the sheet's coroutine.
 */
#include "screens/queue/settings/playback_settings_bar.h"

#include "protocol/room.h"
#include "screens/queue/settings/playback_settings_sheet.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fc::screens {

namespace {

// kPadV counts only towards the size hint; painting centres its content vertically and does not
// use it.
constexpr double kPadLeft = 12, kPadRight = 10, kPadV = 7;
constexpr double kModeIcon = 20, kTuneIcon = 18, kIconGap = 12;
constexpr int kMinHeight = 48;

// Built from the theme at each call, so sizeHint() measures with the same font that paintEvent()
// draws with.
QFont lineOneFont(const QWidget* widget)
{
    ui::TextStyle style = ui::themeOf(widget).text.bodyMedium;
    style.weight = 600;
    return style.font();
}

QFont lineTwoFont(const QWidget* widget) { return ui::themeOf(widget).text.bodySmall.font(); }

} // namespace

PlaybackSettingsBar::PlaybackSettingsBar(const QueueSettingsServices& services, QWidget* parent)
    : QAbstractButton(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("playbackSettingsBar"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A slot cannot await a coroutine, so the sheet runs as a detached task.
    connect(this, &QAbstractButton::clicked, this,
            [this] { startDetached(showPlaybackSettingsSheet(this, m_services), QStringLiteral("playback settings")); });
    connect(&services.room, &StateHolder::changed, this, [this] { sync(); });
    // Needed before the first sync(): without a room the old and new texts are both empty, sync()
    // returns early and would leave the button enabled.
    setEnabled(false);
    sync();
}

void PlaybackSettingsBar::sync()
{
    const protocol::Ptr<protocol::Room> room = m_services.room.value();
    std::optional<PlaybackBarText> next = room ? std::optional(playbackBarText(*room)) : std::nullopt;
    const auto same = [](const std::optional<PlaybackBarText>& a, const std::optional<PlaybackBarText>& b) {
        // Two empty texts are equal and one empty text differs from a filled one. This has to be
        // settled before the fields are dereferenced below.
        if (!a || !b)
            return !a && !b;
        return a->icon == b->icon && a->mode == b->mode && a->songs == b->songs && a->breaks == b->breaks;
    };
    if (same(m_text, next))
        return;
    m_text = std::move(next);
    setAccessibleName(m_text ? m_text->accessibleName() : QString());
    setEnabled(m_text.has_value());
    // A repaint is enough, because the size hint depends on the fonts and not on the texts.
    update();
}

QSize PlaybackSettingsBar::sizeHint() const
{
    const int lines = QFontMetrics(lineOneFont(this)).height() + QFontMetrics(lineTwoFont(this)).height() + 2;
    // Line heights of 20 and 16 give 38 with the gap of 2, and 52 with the padding. Heights of 14
    // and 12 give only 42, so the minimum of 48 applies.
    return {360, std::max(kMinHeight, int(std::ceil(lines + 2 * kPadV)))};
}

QSize PlaybackSettingsBar::minimumSizeHint() const { return {120, sizeHint().height()}; }

void PlaybackSettingsBar::paintEvent(QPaintEvent*)
{
    // Without a room nothing is painted, but the widget still takes up its height in the layout.
    if (!m_text)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel puts the one-pixel outline on pixel centres, so its straight edges
    // stay sharp under antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, QColor::fromRgba(theme.colors.surfaceContainerHigh));
    if (isDown() || underMouse())
        p.fillPath(path, QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.10 : 0.05)));
    p.setPen(QPen(QColor::fromRgba(hasFocus() ? theme.colors.primary : theme.colors.outlineVariant), hasFocus() ? 2 : 1));
    p.drawPath(path);

    const double middle = box.center().y();
    ui::paintIcon(p, QRectF(kPadLeft, middle - kModeIcon / 2, kModeIcon, kModeIcon), m_text->icon, kModeIcon, theme.colors.onSurface);
    const double right = width() - kPadRight;
    ui::paintIcon(p, QRectF(right - kTuneIcon, middle - kTuneIcon / 2, kTuneIcon, kTuneIcon), ui::icons::kTune, kTuneIcon,
                  theme.colors.onSurfaceVariant);
    const double left = kPadLeft + kModeIcon + kIconGap;
    // At a width of 360 the text runs from 44 and gets 350 - 18 - 12 - 44 = 276. The lower bound
    // of zero keeps a very narrow bar from producing a negative width.
    const double textWidth = std::max(0.0, right - kTuneIcon - kIconGap - left);
    const QFont one = lineOneFont(this), two = lineTwoFont(this);
    const QFontMetrics oneMetrics(one), twoMetrics(two);
    // The gap of 2 must match the one in sizeHint(), or the two lines no longer fit the height
    // reserved for them.
    const double total = oneMetrics.height() + 2 + twoMetrics.height();
    const double top = middle - total / 2;
    p.setFont(one);
    p.setPen(QColor::fromRgba(theme.colors.onSurface));
    p.drawText(QRectF(left, top, textWidth, oneMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               ui::elidedLine(oneMetrics, m_text->mode, int(textWidth)));
    p.setFont(two);
    p.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    p.drawText(QRectF(left, top + oneMetrics.height() + 2, textWidth, twoMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               ui::elidedLine(twoMetrics, m_text->details(), int(textWidth)));
}

// Return and Enter click at once and stop here, while other keys, Space included, go to the base
// class. click() does nothing while the button is disabled.
void PlaybackSettingsBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlaybackSettingsBar::enterEvent(QEnterEvent* event)
{
    // update() only schedules the repaint, so paintEvent() reads the new hover state when it runs
    // later.
    update();
    QAbstractButton::enterEvent(event);
}

void PlaybackSettingsBar::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace fc::screens
