/*
 * Paints a queue row in two layers. The row widget draws the group frames and, during a swipe, a
 * colored hint with icon and label; its Content child, which the swipe offset moves sideways,
 * draws the backgrounds and then either the song or the break on top. Both passes only read the
 * row's state: the input code sets the offset and the hint, and calls update() to have them
 * repainted. Texts are measured first and elided to the room left beside the trailing controls.
 */
#include "screens/queue/rows/queue_entry_row.h"

#include "screens/queue/groups/group_frame_view.h"
#include "screens/queue/rows/queue_entry_row_parts.h"
#include "util/library/bidi.h"

#include "ui/art/art_colors.h"
#include "ui/art/cover_image.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/brand.h"

#include <QPainterPath>

#include <algorithm>

// How a queue row looks: the swipe hint under it, and the song or break content.

namespace fc::screens {

using l10n::AppLocalizations;

// ---- painting -------------------------------------------------------------------------------------------

void QueueEntryRow::paintEvent(QPaintEvent*)
{
    // Without input there is no plan or item to draw from, so the widget stays blank.
    if (!m_hasInput)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const ui::AppTheme& theme = ui::themeOf(this);
    // The frames come before the early return below, so they are drawn even when the plan shows no
    // row, and they stay in place while the content slides.
    m_frames->paint(painter, theme, frameLayout());
    if (!m_in.plan.showsRow || !m_hint || m_swipeOffset == 0)
        return;
    // The hint under the swiped content, its label on the side the content uncovers.
    const QRectF outer = outerRect();
    const bool remove = *m_hint == SwipeHintKind::remove;
    const quint32 fill = remove ? theme.colors.errorContainer : theme.colors.tertiaryContainer;
    const quint32 ink = remove ? theme.colors.onErrorContainer : theme.colors.onTertiaryContainer;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawRoundedRect(outer, 8, 8);
    ui::TextStyle style = theme.text.labelSmall;
    style.weight = 700;
    painter.setFont(style.font());
    const QString label = remove ? AppLocalizations::queueRemove() : AppLocalizations::queuePlayNext();
    const double labelWidth = painter.fontMetrics().horizontalAdvance(label);
    // Icon 20, gap 8, then the label. With a label 60 wide the hint is 88; in a row ending at 400
    // a right-hand hint starts at 296, its text at 324, and it ends 16 short of the edge.
    const double width = 20 + 8 + labelWidth;
    // A negative offset has moved the content to the left, which uncovers the right end.
    const bool atRight = m_swipeOffset < 0;
    const double left = atRight ? outer.right() - 16 - width : outer.left() + 16;
    ui::paintIcon(painter, QRectF(left, outer.center().y() - 10, 20, 20), remove ? ui::icons::kDelete : ui::icons::kPlaylistPlay, 20, ink);
    painter.setPen(QColor::fromRgba(ink));
    painter.drawText(QRectF(left + 28, outer.top(), labelWidth + 2, outer.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

// Paints back to front: surface, hover fill, active fill, focus ring, marker, then song or break.
// The order matters, as each layer may cover the ones before it.
void QueueEntryRow::Content::paintEvent(QPaintEvent*)
{
    if (!m_row.m_hasInput)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_row.m_opacity);
    const ui::AppTheme& theme = ui::themeOf(this);
    const QRectF box = rect();
    // A break's background is 4 shorter at top and bottom than its widget; a song's fills the
    // whole of it.
    const QRectF back = m_row.m_isBreak ? box.adjusted(0, 4, 0, -4) : box;
    // Background: the hovered low container, the active tint over it.
    const quint32 activeColor = ui::blendOver(theme.colors.primary, 0.16, theme.colors.surfaceContainer | 0xff000000u);
    painter.setPen(Qt::NoPen);
    // A swiped row covers its hint with the surface.
    if (m_row.m_swipeOffset != 0) {
        // At rest this fill is left out, so the frames painted by the row underneath stay visible
        // where no hover or active fill covers them.
        painter.setBrush(QColor::fromRgba(theme.colors.surface));
        painter.drawRoundedRect(back, 8, 8);
    }
    if (m_row.m_hoverFill > 0) {
        painter.setBrush(ui::fadedColor(theme.colors.surfaceContainerLow, m_row.m_hoverFill));
        painter.drawRoundedRect(back, 8, 8);
    }
    if (m_row.m_activeFill > 0) {
        painter.setBrush(ui::fadedColor(activeColor, m_row.m_activeFill));
        painter.drawRoundedRect(back, 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.6));
        painter.setBrush(Qt::NoBrush);
        // The inset of 0.8 is half the pen's width, so the whole stroke lies inside the background
        // and is not cut at the widget's edge.
        painter.drawRoundedRect(back.adjusted(0.8, 0.8, -0.8, -0.8), 8, 8);
        // The marker below is filled without an outline, so the ring's pen must not carry over.
        painter.setPen(Qt::NoPen);
    }
    if (m_row.m_marker > 0) {
        const double inset = m_row.m_isBreak ? 12 : 8;
        const double radius = m_row.m_isBreak ? 6 : 2;
        painter.setBrush(QColor::fromRgba(theme.colors.primary));
        // m_marker is the bar's width, so it can grow from nothing. In a box 60 high the bar is 44
        // high for a song and 36 for a break.
        painter.drawRoundedRect(QRectF(0, inset, std::max(0.0, m_row.m_marker), box.height() - 2 * inset), radius, radius);
    }
    if (m_row.m_isBreak)
        paintBreak(painter, theme, box);
    else
        paintSong(painter, theme, box.adjusted(4, 8, -4, -8));
}

// Fixes the left and right limits first, from the cover block and the trailing controls, then
// centers two text lines between them. In each line the numbers or glyphs take their room first
// and the text is elided to the rest.
void QueueEntryRow::Content::paintSong(QPainter& painter, const ui::AppTheme& theme, const QRectF& inner)
{
    const QueueEntryRow& row = m_row;
    const bool active = row.m_in.plan.active;
    const QRectF trailing = row.trailingRect();
    const double left = inner.left() + entry_row::kCoverBlock + 10;
    // The adder mark's room depends on the feature, not on whether there is an adder to show. With
    // the trailing controls at 300 the text ends at 292, or at 274 with the mark.
    const double right = trailing.left() - (row.m_features.adderMark ? 8 + 14 + 4 : 8);

    // The cover with its overlay (play, or the equalizer of the playing row) and the source dot.
    const QRectF cover = row.coverBlockRect().adjusted(2, 2, -2, -2);
    {
        // The rounded clip and the overlay's opacity must end with the cover: the source dot below
        // reaches past the cover's corner and would be cut.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(cover, 6, 6);
        painter.setClipPath(clip);
        if (row.showsCoverPicture())
            ui::paintCoverPicture(painter, cover, row.m_picture->picture());
        else
            ui::paintMonogram(painter, cover, row.m_title, row.m_colorSeed);
        if (row.m_overlay > 0) {
            // setOpacity replaces the current value instead of multiplying it, so the row's own
            // opacity has to be included: 0.5 for the row and 0.5 for the overlay give 0.25.
            painter.setOpacity(row.m_opacity * row.m_overlay);
            painter.fillRect(cover, QColor(0, 0, 0, active ? 102 : 41));
            const QRectF circle(cover.center() - QPointF(13, 13), QSizeF(26, 26));
            painter.setPen(Qt::NoPen);
            painter.setBrush(active ? ui::fadedColor(theme.colors.primary, 0.2) : QColor(0, 0, 0, 148));
            painter.drawEllipse(circle);
            ui::paintIcon(painter, circle, active ? ui::icons::kEqualizer : ui::icons::kPlayArrow, 18, active ? theme.accent.accentGraphic : 0xFFFFFFFF);
        }
        painter.restore();
    }
    if (row.m_features.sourceDot && row.m_in.item->track()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.surface), 1.5));
        painter.setBrush(ui::trackSourceVisual(*row.m_in.item->track()).color());
        // The dot is 10 across and starts 8.5 before the corner, so it sticks out by 1.5 on both
        // sides; the surface-colored outline sets it off from the picture.
        painter.drawEllipse(QRectF(cover.right() - 8.5, cover.bottom() - 8.5, 10, 10));
        painter.setPen(Qt::NoPen);
    }
    if (!row.m_adderText.isEmpty())
        ui::paintIcon(painter, row.adderRect(), ui::icons::kPerson, 14, theme.colors.onSurfaceVariant);

    ui::TextStyle titleStyle = theme.text.bodyLarge;
    titleStyle.weight = active ? 700 : 600;
    const QFont titleFont = titleStyle.font();
    const QFontMetricsF titleMetrics(titleFont);
    ui::TextStyle metaStyle = theme.text.bodySmall;
    const QFontMetricsF metaMetrics(metaStyle.font());
    const double titleHeight = titleMetrics.height();
    const double metaHeight = metaMetrics.height();
    // Centers both lines and the gap of 2 as one block: heights 24 and 16 around a center of 30
    // put the title at 9 and the second line at 35.
    const double top = inner.center().y() - (titleHeight + 2 + metaHeight) / 2;

    // Title line: the shuffle glyph of a random pick, then the title as plain text.
    double x = left;
    if (row.m_in.item->randomSource()) {
        ui::paintIcon(painter, QRectF(x, top + (titleHeight - 13) / 2, 13, 13), ui::icons::kShuffle, 13, theme.colors.onSurfaceVariant);
        // Only the title moves over for the glyph; the second line still starts at left.
        x += 13 + 4;
    }
    painter.setFont(titleFont);
    // A text style color of 0 counts as unset and falls back to onSurface, which an active row
    // uses in any case.
    painter.setPen(QColor::fromRgba(active || !theme.text.bodyLarge.color ? theme.colors.onSurface : theme.text.bodyLarge.color));
    const QRectF titleRect(x, top, std::max(0.0, right - x), titleHeight);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ui::elidedLine(titleMetrics, row.m_title, titleRect.width()));

    // Second line: the text part, then the numbers in the monospaced family.
    const double metaTop = top + titleHeight + 2;
    ui::TextStyle mono = metaStyle;
    mono.family = ui::kMonoFamily;
    mono.tabularFigures = true;
    const QFont monoFont = mono.font();
    const QFontMetricsF monoMetrics(monoFont);
    const QueueRowMeta& meta = row.m_meta;
    double numbersWidth = 0;
    const QString numbers = meta.numbers();
    // Columns reserve a fixed 100, whatever the texts, so tempo and time keep their places at the
    // right edge. Otherwise the numbers take their own width and a gap of 8.
    if (meta.columns)
        numbersWidth = entry_row::kTempoColumn + entry_row::kTimeColumn;
    else if (!numbers.isEmpty())
        numbersWidth = 8 + monoMetrics.horizontalAdvance(numbers);
    // In a very narrow row the numbers may need more than there is; the limit then stops at left,
    // so widths do not turn negative.
    const double textRight = std::max(left, right - numbersWidth);
    painter.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    double tx = left;
    if (!meta.folder.isEmpty()) {
        metaStyle.weight = 600;
        const QFont bold = metaStyle.font();
        const QFontMetricsF boldMetrics(bold);
        painter.setFont(bold);
        const QString folder = ui::elidedLine(boldMetrics, meta.folder, std::max(0.0, textRight - tx));
        painter.drawText(QRectF(tx, metaTop, std::max(0.0, textRight - tx), metaHeight), Qt::AlignLeft | Qt::AlignVCenter, folder);
        // Advances by the elided text, so the artist follows directly, and is dropped when the
        // folder has used up the line.
        tx += boldMetrics.horizontalAdvance(folder);
        // The artist's font is built from metaStyle again and measured with metaMetrics, which was
        // made before the weight changed, so the weight has to go back.
        metaStyle.weight = theme.text.bodySmall.weight;
    }
    if (!meta.artist.isEmpty() && tx < textRight) {
        // The separator belongs to the folder before it; an artist alone starts the line without
        // one.
        const QString rest = meta.folder.isEmpty() ? meta.artist : QStringLiteral(" \u00b7 ") + isolatedRun(meta.artist);
        painter.setFont(metaStyle.font());
        painter.drawText(QRectF(tx, metaTop, textRight - tx, metaHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ui::elidedLine(metaMetrics, rest, textRight - tx));
    }
    painter.setFont(monoFont);
    if (meta.columns) {
        // With right at 292, tempo takes 192 to 248 and time 248 to 292, both aligned to their
        // right edges.
        painter.drawText(QRectF(right - entry_row::kTempoColumn - entry_row::kTimeColumn, metaTop, entry_row::kTempoColumn, metaHeight), Qt::AlignRight | Qt::AlignVCenter,
                         meta.tempo);
        painter.drawText(QRectF(right - entry_row::kTimeColumn, metaTop, entry_row::kTimeColumn, metaHeight), Qt::AlignRight | Qt::AlignVCenter, meta.time);
    } else if (!numbers.isEmpty()) {
        painter.drawText(QRectF(right - numbersWidth + 8, metaTop, numbersWidth - 8, metaHeight), Qt::AlignRight | Qt::AlignVCenter,
                         numbers);
    }

    // The resting glyph of a tuned entry: beside the strip without a mouse, in its place with one.
    if (row.m_in.plan.hasOverrides) {
        // With the hover look the glyph shares its place with the strip, so one fades out as the
        // other fades in.
        const double opacity = row.hoverLook() ? 1 - row.m_stripOpacity : 1.0;
        if (opacity > 0) {
            painter.save();
            painter.setOpacity(row.m_opacity * opacity);
            const QRectF place = row.hoverLook() ? QRectF(trailing.right() - kRowButtonSize, inner.center().y() - 24, 48, 48)
                                                 : QRectF(trailing.left(), inner.center().y() - 8, 16, 16);
            ui::paintIcon(painter, place, ui::icons::kTune, 16, theme.colors.onSurfaceVariant);
            painter.restore();
        }
    }
}

// Measures the whole text to size the pill, caps it at the room before the trailing controls, then
// elides the text into the pill it got.
void QueueEntryRow::Content::paintBreak(QPainter& painter, const ui::AppTheme& theme, const QRectF& box)
{
    const QueueEntryRow& row = m_row;
    const bool active = row.m_in.plan.active;
    const QRectF trailing = row.trailingRect();
    const double left = box.left() + 48;
    const double maxWidth = std::max(0.0, trailing.left() - 8 - left);
    const ui::TextStyle base = theme.text.bodySmall;
    ui::TextStyle mainStyle = base;
    mainStyle.weight = active ? 600 : base.weight;
    ui::TextStyle restStyle = base;
    restStyle.weight = 400;
    const QFont mainFont = mainStyle.font(), restFont = restStyle.font();
    const QFontMetricsF mainMetrics(mainFont), restMetrics(restFont);
    const BreakPillText& pill = row.m_pill;
    const QString rest = pill.beeps + pill.music;
    const double textWidth = mainMetrics.horizontalAdvance(ui::layoutLine(pill.main)) + restMetrics.horizontalAdvance(ui::layoutLine(rest));
    const double height = 5 + std::max(14.0, mainMetrics.height()) + 5;
    // Padding 10, glyph 14, gap 6, text, padding 10 and 1 to spare. A text of 80 gives 121, which
    // leaves 81 for it, so rounding does not cut a text that fits.
    const double width = std::min(maxWidth, 10 + 14 + 6 + textWidth + 10 + 1);
    const QRectF shape(left, box.center().y() - height / 2, width, height);
    painter.setPen(QPen(QColor::fromRgba(theme.colors.outlineVariant), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    // Any glyph other than the equalizer and the raised hand shows as the timer.
    const char16_t glyph = pill.glyph == BreakGlyph::equalizer ? ui::icons::kEqualizer
                           : pill.glyph == BreakGlyph::raisedHand ? ui::icons::kPanTool
                                                                   : ui::icons::kTimer;
    const quint32 color = active ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    ui::paintIcon(painter, QRectF(shape.left() + 10, shape.center().y() - 7, 14, 14), glyph, 14,
                  pill.glyph == BreakGlyph::equalizer ? theme.accent.accentGraphic : color);
    // One line cut with an ellipsis: the main text first, then the beeps and music, softer.
    const double textLeft = shape.left() + 10 + 14 + 6;
    const double available = std::max(0.0, shape.right() - 10 - textLeft);
    painter.setFont(mainFont);
    painter.setPen(QColor::fromRgba(color));
    const QString main = ui::elidedLine(mainMetrics, pill.main, available);
    painter.drawText(QRectF(textLeft, shape.top(), available, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, main);
    const double used = mainMetrics.horizontalAdvance(main);
    // The softer part follows only an uncut main text; after an ellipsis it would read as if
    // nothing were missing between them.
    if (!rest.isEmpty() && used < available && main == pill.main) {
        painter.setFont(restFont);
        painter.setPen(ui::fadedColor(color, 0.74));
        painter.drawText(QRectF(textLeft + used, shape.top(), available - used, shape.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         ui::elidedLine(restMetrics, rest, available - used));
    }
}

} // namespace fc::screens
