/*
 * A button that names the running social and stops it when tapped. Changes of the room and of the
 * social templates both arrive in sync, which reduces them to a SocialPillContent and ignores
 * those that leave it equal. Sizing, painting and tapping read only that stored content. A tap
 * stops a kept-going dance at once, while another social first opens the stop sheet in a detached
 * coroutine. fixedWidth adds up the parts that paintEvent draws around the text, so a change to
 * one needs the same change in the other.
 */
#include "screens/dances/social_status_pill.h"

#include "l10n/app_localizations.h"
#include "screens/dances/dance_sheets.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/notices.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;

constexpr int kPadLeft = 10, kPadRight = 12, kPadV = 6;
constexpr int kIcon = 16;
constexpr int kGap = 8;
const QString kSeparator = QStringLiteral(" \u00b7 ");

// The width a text needs, rounded up: whole-pixel advances can fall short of what is painted.
int pillTextWidth(const QFont& font, const QString& text) { return int(std::ceil(QFontMetricsF(font).horizontalAdvance(ui::layoutLine(text)))) + 1; }

QColor pillColor(quint32 argb) { return QColor::fromRgba(argb); }

// The running flag of a room, notifying only when it flips.
class SocialRunning final : public DerivedValue<bool> {
public:
    // The room is captured by reference and read again later, so it has to outlive this object.
    SocialRunning(const RoomNotifier& room, QObject* parent)
        : DerivedValue([&room] { return room.value() && room.value()->activeSocial(); }, {&room}, parent)
    {
    }
};

// The arguments are taken by value so that they live in the coroutine across the await: the pill's
// content may change while the sheet is open. `commands` is a plain pointer used after the await,
// so it must outlive the open sheet.
QCoro::Task<> askAndStop(QPointer<SocialStatusPill> pill, ConnectionController* commands, QString name)
{
    const std::optional<bool> removeUpcoming = co_await showSocialStopSheet(pill, name);
    // A dismissed sheet, or a pill that has gone meanwhile, stops nothing.
    if (!removeUpcoming || !pill)
        co_return;
    // A choice of false passes the test above and stops the mixing with stopSocial(false); only an
    // empty optional means no choice. A false result from stopSocial is reported as a notice.
    if (!commands->stopSocial(*removeUpcoming))
        ui::showRoomChangeNotSaved(pill);
}

} // namespace

SocialStatusPill::SocialStatusPill(Inputs inputs, QWidget* parent)
    : QAbstractButton(parent)
    , m_in(inputs)
{
    setObjectName(QStringLiteral("social-status-pill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The pill may shrink below its hint, where the text is elided, but does not grow beyond it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(&m_in.room, &StateHolder::changed, this, &SocialStatusPill::sync);
    connect(&m_in.socials, &StateHolder::changed, this, &SocialStatusPill::sync);
    connect(this, &QAbstractButton::clicked, this, &SocialStatusPill::onTap);
    // The signals tell only of later changes, so the current state is fetched once here.
    sync();
}

ValueHolder<bool>* SocialStatusPill::watchRunning(const RoomNotifier& room, QObject* parent)
{
    // The parent owns the new object, so the caller need not delete it.
    return new SocialRunning(room, parent);
}

void SocialStatusPill::sync()
{
    std::optional<SocialPillContent> next = socialPillContentOf(m_in.room.value().get(), m_in.socials.list());
    // m_synced lets the first call through even if the content equals the initial one; otherwise
    // the first visibility would never be set.
    if (m_synced && next == m_content)
        return;
    m_synced = true;
    m_content = std::move(next);
    if (m_content) {
        const QString stop = socialPillStopLabel(*m_content);
        setAccessibleName(stop);
        setToolTip(stop);
    }
    // Showing a widget without a parent would open it as a window of its own.
    if (parentWidget())
        setVisible(m_content.has_value());
    // The hints depend on the text, so the layout has to ask for them again.
    updateGeometry();
    update();
}

void SocialStatusPill::onTap()
{
    if (!m_content)
        return;
    // A kept-going dance needs no question: it is stopped with true, which also clears its
    // upcoming songs.
    if (m_content->dance) {
        if (!m_in.commands.stopSocial(true))
            ui::showRoomChangeNotSaved(this);
        return;
    }
    // The QPointer turns null if the pill is deleted while the sheet is open, which the coroutine
    // checks before acting.
    startDetached(askAndStop(QPointer<SocialStatusPill>(this), &m_in.commands, m_content->name), QStringLiteral("social stop"));
}

QFont SocialStatusPill::textFont() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    style.weight = 600;
    return style.font();
}

QFont SocialStatusPill::stopFont() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    style.weight = 700;
    return style.font();
}

int SocialStatusPill::fixedWidth() const
{
    // Left to right, everything but the text. With a separator of 12 px and a stop label of 34 px
    // this is 10 + 16 + 8 + 12 + 16 + 34 + 12 = 108.
    return kPadLeft + kIcon + kGap + pillTextWidth(textFont(), kSeparator) + kIcon + pillTextWidth(stopFont(), Text::danceSocialStop())
           + kPadRight;
}

QSize SocialStatusPill::sizeHint() const
{
    if (!m_content)
        return {0, 0};
    const int text = pillTextWidth(textFont(), socialPillText(*m_content));
    // The height is that of the tap target, while paintEvent draws a lower pill centred in it, so
    // taps just above and below the pill count too.
    return {std::max(ui::kMinTapTarget, fixedWidth() + text), ui::kMinTapTarget};
}

QSize SocialStatusPill::minimumSizeHint() const
{
    if (!m_content)
        return {0, 0};
    // The text gives way first; the separator, the stop icon and "Stop" stay.
    return {std::max(ui::kMinTapTarget, fixedWidth() + pillTextWidth(textFont(), QStringLiteral("M\u2026"))),
            ui::kMinTapTarget};
}

void SocialStatusPill::paintEvent(QPaintEvent*)
{
    if (!m_content)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics textMetrics(textFont());
    // A text 20 px high gives a pill of 20 + 12 = 32, which starts 8 px down in a widget 48 px
    // high.
    const int pillHeight = std::max(kIcon, textMetrics.height()) + 2 * kPadV;
    const QRectF pill(0.5, (height() - pillHeight) / 2.0, width() - 1.0, pillHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(pillColor(theme.colors.surfaceContainerHigh));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    if (isDown() || underMouse()) {
        p.setBrush(pillColor(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.06)));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    if (hasFocus()) {
        p.setPen(QPen(pillColor(theme.accent.accentGraphic), 2));
        p.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on its path, so an inset of 1 keeps the ring's outer edge on the
        // pill's edge.
        const QRectF ring = pill.adjusted(1, 1, -1, -1);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    const double mid = height() / 2.0;
    double x = kPadLeft;
    ui::paintIcon(p, QRectF(x, mid - kIcon / 2.0, kIcon, kIcon), ui::icons::kNightlife, kIcon, theme.colors.onSurfaceVariant);
    x += kIcon + kGap;
    // Of 200 px with 108 fixed, 92 are left for the text. The clamp covers a widget narrower than
    // its fixed parts.
    const int textRoom = std::max(0, width() - fixedWidth());
    const QString text = ui::elidedLine(textMetrics, socialPillText(*m_content), textRoom);
    p.setFont(textFont());
    p.setPen(pillColor(theme.colors.onSurface));
    p.drawText(QRectF(x, 0, textRoom, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    // Advances by the width of the elided text, not by textRoom, so the separator follows the last
    // letter directly.
    x += textMetrics.horizontalAdvance(text);
    p.setPen(pillColor(theme.colors.onSurfaceVariant));
    p.drawText(QRectF(x, 0, textMetrics.horizontalAdvance(kSeparator) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, kSeparator);
    x += textMetrics.horizontalAdvance(kSeparator);
    ui::paintIcon(p, QRectF(x, mid - kIcon / 2.0, kIcon, kIcon), ui::icons::kStop, kIcon, theme.colors.onSurface);
    x += kIcon;
    p.setFont(stopFont());
    p.setPen(pillColor(theme.colors.onSurface));
    // The label gets whatever is left up to the right padding, plus one pixel against rounding.
    p.drawText(QRectF(x, 0, width() - x - kPadRight + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, Text::danceSocialStop());
}

void SocialStatusPill::enterEvent(QEnterEvent* event)
{
    // paintEvent reads underMouse() for the hover tint, so the change needs a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void SocialStatusPill::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace fc::screens
