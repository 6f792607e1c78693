/*
 * Supplies sample titles and two delegates that let a list and a grid draw and identify songs from
 * a plain string list. The widget asks its delegate for a count, a key and, when painting, the row
 * or tile at an index. Each of these reads the same public titles, so the title doubles as the key
 * and has to be unique. A caller that changes the titles must then tell the widget to reload,
 * because the delegates send no notice themselves.
 */
#pragma once
// Song rows and tiles for the drag and drop widget tests and the benchmark: painted like the
// application's rows, keyed by title, reordered the way an owner applies onReorder.

#include "ui/components/theme_scope.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/dragdrop/reorderable_grid_view.h"
#include "ui/dragdrop/reorderable_list.h"

#include <QPainter>

namespace fc::test {

inline constexpr double kSongRowHeight = 56;

// The number at the end keeps titles distinct once the eight dances repeat: index 0 gives "Waltz
// 1" and index 8 gives "Waltz 9". Zero or a negative n gives an empty list.
inline QStringList songTitles(int n)
{
    static const char* const dances[] = {"Waltz", "Tango", "Foxtrot", "Quickstep", "Rumba", "Cha Cha", "Samba", "Jive"};
    QStringList titles;
    for (int i = 0; i < n; ++i)
        titles << QStringLiteral("%1 %2").arg(QLatin1String(dances[i % 8])).arg(i + 1);
    return titles;
}

inline void paintSongCard(QPainter& painter, const QRectF& rect, const QString& title, const QString& subtitle, const QWidget* context)
{
    const ui::AppTheme& theme = ui::themeOf(context);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is 2 above and below, so a 56 high row holds a 52 high card and neighbouring cards
    // stand 4 apart.
    const QRectF card = rect.adjusted(4, 2, -4, -2);
    ui::fillRoundedFrame(painter, card, 8, QColor::fromRgba(theme.colors.surfaceContainer), QColor::fromRgba(theme.colors.outlineVariant));
    const QRectF art(card.left() + 12, card.center().y() - 18, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme.colors.primaryContainer));
    painter.drawRoundedRect(art, 6, 6);
    painter.setFont(theme.text.titleSmall.font());
    painter.setPen(QColor::fromRgba(theme.colors.onSurface));
    // Text starts 60 from the card's left edge (12 + 36 + 12). Taking 120 off the width ends it 60
    // from the right edge, which leaves 20 free before the drag handle.
    painter.drawText(QRectF(art.right() + 12, card.top() + 6, card.width() - 120, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(theme.text.bodySmall.font());
    painter.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    painter.drawText(QRectF(art.right() + 12, card.top() + 28, card.width() - 120, 18), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    ui::paintIcon(painter, QRectF(card.right() - 40, card.top(), 32, card.height()), 0xE25D /* drag handle */, 20,
                  theme.colors.onSurfaceVariant);
    painter.restore();
}

class SongRows final : public ui::ReorderableListDelegate {
public:
    explicit SongRows(QStringList t) : titles(std::move(t)) {}
    int itemCount() const override { return int(titles.size()); }
    // value() gives an empty string for an index outside the list, so a stale index does not
    // assert here.
    QString itemKey(int index) const override { return titles.value(index); }
    double itemExtent(int) const override { return kSongRowHeight; }
    void paintItem(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const override
    {
        paintSongCard(painter, rect, titles.value(index), QStringLiteral("3:12 · 96 BPM"), context);
    }
    QString itemText(int index) const override { return titles.value(index); }
    // Applies a move as an owner does.
    void move(int from, int to) { titles.move(from, to); }

    QStringList titles;
};

class SongTiles final : public ui::ReorderableGridDelegate {
public:
    explicit SongTiles(QStringList t) : titles(std::move(t)) {}
    int itemCount() const override { return int(titles.size()); }
    QString itemKey(int index) const override { return titles.value(index); }
    void paintTile(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const override
    {
        const ui::AppTheme& theme = ui::themeOf(context);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        ui::fillRoundedFrame(painter, rect, 10, QColor::fromRgba(theme.colors.surfaceContainer),
                             QColor::fromRgba(theme.colors.outlineVariant));
        // The bottom 40 is kept for the title: it starts 6 below the art and is 22 high, so 12
        // remain under it.
        const QRectF art = rect.adjusted(10, 10, -10, -40);
        painter.setPen(Qt::NoPen);
        // The colour follows the position and not the song, so a tile that moves by an odd number
        // of places changes colour.
        painter.setBrush(QColor::fromRgba(index % 2 ? theme.colors.secondaryContainer : theme.colors.primaryContainer));
        painter.drawRoundedRect(art, 8, 8);
        painter.setFont(theme.text.titleSmall.font());
        painter.setPen(QColor::fromRgba(theme.colors.onSurface));
        painter.drawText(QRectF(rect.left() + 10, art.bottom() + 6, rect.width() - 20, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         titles.value(index));
        painter.restore();
    }
    QStringList titles;
};

} // namespace fc::test
