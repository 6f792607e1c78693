/*
 * Shows a member's avatar as a tinted circle with a caption, and blends its look when the fields
 * change. The constructor and setFields both end in apply, which refreshes the tooltip and picture
 * request and then works out the look to move to with targetLook. The change in progress lives in
 * m_from, m_to and m_progress: the animation moves only m_progress and asks for a repaint, and
 * paintEvent mixes the two looks by it. A click just runs the callback, so the selection changes
 * only when new fields arrive.
 */
#include "ui/art/library_avatar.h"

#include "l10n/app_localizations.h"
#include "ui/art/art_text.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "util/color_seed.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

namespace fc::ui {

using protocol::MemberLibraryShareLevel;

quint32 libraryAvatarColor(const ColorScheme& scheme, const QString& key)
{
    const quint32 palette[] = {scheme.tertiary, scheme.secondary, 0xFF009688, 0xFFFF5722, 0xFF3F51B5, 0xFFE91E63,
                               0xFFFFA000};
    quint32 h = 0;
    // Masking at each step keeps the low 31 bits, so wrapping in the multiplication is harmless.
    // For "ab" the hash is 97 * 31 + 98 = 3105, and 3105 % 7 = 4 picks the fifth entry. An empty
    // key stays at 0 and gets the tertiary role. Reordering the palette would recolour existing
    // names.
    for (const QChar unit : key)
        h = (h * 31u + unit.unicode()) & 0x7FFFFFFFu;
    return palette[h % 7u];
}

QString libraryAvatarInitials(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming and skipping empty parts leave no part without a character, so a blank name gives
    // an empty list.
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return firstGraphemes(parts[0], 2).toUpper();
    // Middle words are passed over: "Anna Maria Berg" becomes "AB".
    return (firstGraphemes(parts.first(), 1) + firstGraphemes(parts.last(), 1)).toUpper();
}

quint32 peerAccentRing(quint32 argb) { return darkTonalSpotScheme(opaqueSeed(argb)).primary; }

LibraryAvatar::LibraryAvatar(Fields fields, QWidget* parent, AnimationDriver* driver, CoverImagePipeline* pipeline)
    : QAbstractButton(parent)
    , m_fields(std::move(fields))
    , m_driver(driver)
    , m_picture(this, pipeline ? *pipeline : CoverImagePipeline::shared())
{
    // Checkable only so that the button can carry the selected state; nextCheckState is empty, so
    // a click does not toggle it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the tap may change what this avatar shows, which replaces the callback running now.
        if (const std::function<void()> tap = m_fields.onTap)
            tap();
    });
    apply(false);
}

void LibraryAvatar::setFields(Fields fields)
{
    m_fields = std::move(fields);
    apply(true);
}

LibraryAvatar::Look LibraryAvatar::targetLook() const
{
    const ColorScheme& scheme = themeOf(this).colors;
    const quint32 avatar = m_fields.isSelf ? scheme.onSurfaceVariant : libraryAvatarColor(scheme, m_fields.name);
    quint32 ring = scheme.onSurface;
    // The accent colours the ring only for another member who is selected; otherwise it stays
    // onSurface.
    if (m_fields.selected && !m_fields.isSelf && m_fields.peerAccentSeed)
        ring = peerAccentRing(quint32(*m_fields.peerAccentSeed));
    Look look;
    look.fill = withOpacity(avatar, m_fields.selected ? 0.22 : 0.16);
    if (m_fields.selected && m_fields.selectionRing) {
        look.border = ring;
        look.borderWidth = 3;
        look.glow = 0.28;
    } else {
        // The width stays above zero without a ring, so paintEvent decides by the border's alpha
        // whether to draw one.
        look.border = withOpacity(ring, 0);
        look.borderWidth = 2.5;
    }
    return look;
}

bool LibraryAvatar::showsEditMark() const
{
    return m_fields.shareLevel == MemberLibraryShareLevel::write && !m_fields.isSelf;
}

QSize LibraryAvatar::sizeHint() const
{
    const QFontMetricsF metrics(themeOf(this).text.labelSmall.font());
    // The gap of 4 and the label height must match labelBox in paintEvent.
    return {kWidth, kCircle + 4 + int(std::ceil(metrics.height()))};
}

void LibraryAvatar::apply(bool animate)
{
    // setChecked does not emit clicked, so new fields cannot set off onTap.
    setChecked(m_fields.selected);
    QString tip = m_fields.name;
    if (m_fields.shareLevel == MemberLibraryShareLevel::write)
        tip = l10n::AppLocalizations::libraryAvatarCanEdit(m_fields.name);
    else if (m_fields.shareLevel == MemberLibraryShareLevel::read)
        tip = l10n::AppLocalizations::libraryAvatarViewOnly(m_fields.name);
    setToolTip(tip);
    setAccessibleName(tip);
    // Asked for before the early return below, since the picture can change while the colours stay
    // the same.
    m_picture.request(resolveCoverUrl(m_fields.pictureUrl, std::nullopt), coverDecodeBucket(kCircle, devicePixelRatioF()));

    const Look target = targetLook();
    if (target == m_to && m_progress >= 1)
        return;
    // Start from what is on screen now, also in the middle of a change.
    const Look now = m_progress >= 1 ? m_to
                                     : Look{lerpArgb(m_from.fill, m_to.fill, m_progress),
                                            lerpArgb(m_from.border, m_to.border, m_progress),
                                            m_from.borderWidth + (m_to.borderWidth - m_from.borderWidth) * m_progress,
                                            m_from.glow + (m_to.glow - m_from.glow) * m_progress};
    // A border widening from 2.5 to 3 that is interrupted at progress 0.4 sets out again from 2.7,
    // so nothing jumps.
    m_from = now;
    m_to = target;
    // With progress at 1 the blend is exactly m_to, and dropping the handle destroys the animation
    // that was running.
    if (!animate || !m_driver || reduceMotionOf(this)) {
        m_progress = 1;
        m_animation.reset();
        update();
        return;
    }
    m_progress = 0;
    // The avatar owns the handle, so the animation object the callback was given to is destroyed
    // along with the avatar it points to.
    m_animation = m_driver->animate(kChangeDuration, Easing::linear, [this](double p) {
        m_progress = p;
        update();
    });
}

void LibraryAvatar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    const ColorScheme& scheme = theme.colors;
    const double t = m_progress;
    // Must stay the same blend as in apply, or an interrupted change would restart from a look
    // that was not on screen.
    const Look look{lerpArgb(m_from.fill, m_to.fill, t), lerpArgb(m_from.border, m_to.border, t),
                    m_from.borderWidth + (m_to.borderWidth - m_from.borderWidth) * t,
                    m_from.glow + (m_to.glow - m_from.glow) * t};

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kCircle) / 2.0, 0, kCircle, kCircle);

    if (look.glow > 0) {
        // The glow: the ring colour fading out over the blur radius beyond the circle.
        const double outer = kCircle / 2.0 + 0.5 + 9;
        QRadialGradient glow(circle.center(), outer);
        // The outer radius is 22 + 0.5 + 9 = 31.5, so the fade starts at 22 / 31.5, about 0.7,
        // which is the circle's edge. Further in, the gradient holds its first colour, which shows
        // through the translucent fill.
        glow.setColorAt(kCircle / 2.0 / outer, QColor::fromRgba(withOpacity(look.border, look.glow)));
        glow.setColorAt(1, QColor::fromRgba(withOpacity(look.border, 0)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(circle.center(), outer, outer);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(look.fill));
    painter.drawEllipse(circle);
    if (!m_picture.picture().isNull()) {
        painter.save();
        QPainterPath clip;
        clip.addEllipse(circle);
        // Clipped between save and restore, so that the ring and the edit mark drawn later are not
        // cut by the circle.
        painter.setClipPath(clip);
        paintCoverPicture(painter, circle, m_picture.picture());
        painter.restore();
    } else {
        const quint32 avatar = m_fields.isSelf ? scheme.onSurfaceVariant : libraryAvatarColor(scheme, m_fields.name);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(15);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(avatar));
        painter.drawText(circle, Qt::AlignCenter, libraryAvatarInitials(m_fields.name));
    }
    if (qAlpha(look.border) > 0) {
        const double w = look.borderWidth;
        painter.setPen(QPen(QColor::fromRgba(look.border), w));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the width: at 3 the ellipse
        // is 41 across and the ring's outer edge stays on the 44 circle.
        painter.drawEllipse(circle.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }

    if (showsEditMark()) {
        const QRectF mark(circle.right() - 14, circle.bottom() - 14, 14, 14);
        painter.setPen(QPen(QColor::fromRgba(scheme.surface), 2));
        painter.setBrush(QColor::fromRgba(scheme.tertiary));
        // Moved in by 1 for the pen of 2, which keeps the outline within the 14 square; its
        // surface colour sets the mark off from the avatar.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        paintIcon(painter, mark, icons::kEdit, 8, scheme.onTertiary);
    }

    TextStyle style = theme.text.labelSmall;
    style.weight = m_fields.selected ? 700 : 500;
    const QFont labelFont = style.font();
    painter.setFont(labelFont);
    painter.setPen(QColor::fromRgba(m_fields.selected ? scheme.onSurface : scheme.onSurfaceVariant));
    // Measured with the weight that is drawn, as the bolder caption of a selected avatar may need
    // eliding sooner.
    const QFontMetricsF metrics(labelFont);
    const QRectF labelBox(0, kCircle + 4, width(), metrics.height());
    painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
                     elidedLine(metrics, m_fields.label, width()));
}

} // namespace fc::ui
