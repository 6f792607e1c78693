// How the browse view paints its headers, rows and tiles.
#include "screens/library/browse/library_browse_view.h"
#include "ui/components/component_rules.h"

#include "l10n/library_browse_texts.h"
#include "screens/library/browse/library_pointer_mode.h"
#include "screens/library/library_screen.h"
#include "ui/art/cover_image.h"
#include "ui/art/cover_pipeline.h"
#include "ui/art/generated_art.h"
#include "ui/art/painted_covers.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/app_layout.h"
#include "ui/pickers/picker_list.h"
#include "ui/theme/brand.h"
#include "ui/theme/color_tokens.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>
#include <QTimer>

#include <cmath>
#include <functional>

namespace fc::screens {

namespace {

// New generated covers one paint draws (none in a view's first paint); the rest of the view shows
// stand-ins for a few turns.
constexpr int kCoversPerPaint = 2;

// The peak popScale() hands on, smaller for rows because they are wide: a scale of 1.03 makes a
// row 400 wide 412 wide, 6 more on each side, as paintItem() scales about the centre.
constexpr double kPopPeakRow = 1.03;
constexpr double kPopPeakTile = 1.05;

constexpr quint32 kLockGreen = 0xFF1DB954;

// Draws one line of text, cut with an ellipsis to the box's width. The colour is not part of the
// cache key: the laid-out line takes the painter's pen when it is drawn, so one entry serves a
// caption in any colour.
void paintElided(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, quint32 argb)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    p.setFont(font);
    p.setPen(QColor::fromRgba(argb));
    // Eliding measures the whole text and drawing shapes it again; a scrolled list or grid shows
    // the same captions over and over, so each cut is measured and laid out once (the cache starts
    // afresh when it fills up). The line is centred in its box, starting at its left edge.
    static QHash<QString, QStaticText> laidOut;
    // Widths are told apart in quarters of a unit: 100.0 and 100.1 both give 400 and share an
    // entry, 100.2 gives 401. The separator keeps the text and the numbers after it from running
    // together.
    const QString key = ui::textKey(text) + QLatin1Char('\x1f') + QString::number(qRound(rect.width() * 4)) + QLatin1Char('\x1f')
                        + QString::number(qHash(font));
    auto it = laidOut.find(key);
    if (it == laidOut.end()) {
        // Emptied before the new line goes in, so the iterator that insert() returns stays good
        // for the drawing below.
        if (laidOut.size() > 24576)
            laidOut.clear();
        QStaticText line(ui::elidedLine(QFontMetricsF(font), text, rect.width()));
        // Titles are data: without this, a title that looks like markup would be laid out as rich
        // text.
        line.setTextFormat(Qt::PlainText);
        // Lays the line out now with the font it is drawn in, which also fixes the height that the
        // centring below reads.
        line.prepare(QTransform(), font);
        it = laidOut.insert(key, line);
    }
    p.drawStaticText(QPointF(rect.left(), rect.top() + (rect.height() - it->size().height()) / 2), *it);
}

// A small overlay that looks the same on every tile (a corner chip, a source pill): drawn once per
// look, size and pixel ratio, then stamped.
void paintStamp(QPainter& p, const QRectF& rect, const QString& look, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    // The cache is shared by all callers, and the key holds just the look, the size and the pixel
    // ratio. Whatever else changes the picture, such as a glyph or a colour, must be written into
    // `look`, or a wrong stamp is reused.
    static QHash<QString, QPixmap> stamps;
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QString key = look + QLatin1Char('|') + QString::number(rect.width()) + QLatin1Char('x') + QString::number(rect.height())
                        + QLatin1Char('|') + QString::number(ratio);
    auto it = stamps.constFind(key);
    if (it == stamps.cend()) {
        if (stamps.size() > 256)
            stamps.clear();
        // The pixmap has device pixels but is painted in logical units: at a ratio of 2 a chip of
        // 28 by 28 gets 56 by 56 pixels, and `draw` still sees a box of 28.
        QPixmap pixmap((rect.size() * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QRectF(QPointF(0, 0), rect.size()));
        painter.end();
        it = stamps.insert(key, pixmap);
    }
    p.drawPixmap(rect.topLeft(), *it);
}

// The white ring is stroked on the circle's edge, so half of its 1.5 lies outside the given
// diameter. The glyph takes 62 % of it: 12.4 for a badge of 20.
void paintLockBadge(QPainter& p, QPointF centre, double diameter)
{
    const QRectF circle(centre - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor::fromRgba(kLockGreen));
    p.drawEllipse(circle);
    p.setPen(Qt::NoPen);
    ui::paintIcon(p, circle, ui::icons::kSync, diameter * 0.62, 0xFFFFFFFF);
}

// A translucent dark circle or chip with a white glyph: the tile's menu button and grip.
void paintCornerChip(QPainter& p, const QRectF& rect, char16_t glyph, double opacity)
{
    if (opacity <= 0)
        return;
    p.save();
    // Multiplied, not set, so a chip fades along with its item: at 0.5 on a drag proxy of 0.6 it
    // shows at 0.3. The stamp itself is drawn without this opacity, so one stamp serves every step
    // of a fade.
    p.setOpacity(p.opacity() * opacity);
    paintStamp(p, rect, QStringLiteral("chip%1").arg(int(glyph)), [glyph](QPainter& painter, const QRectF& local) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 89)); // black at 35 %
        painter.drawRoundedRect(local, local.height() / 2, local.height() / 2);
        ui::paintIcon(painter, local, glyph, 18, 0xFFFFFFFF);
    });
    p.restore();
}

// A song's second line as it shows in `width`: its length and tempo whole before its artist is cut.
// Worked out once per song, form, font and width (a scroll shows the same lines over and over).
QString shownSubtitle(const protocol::Track& song, LibraryItemForm form, const QFont& font, double width)
{
    const TrackSubtitleParts parts = trackSubtitleParts(song, form);
    static QHash<QString, QString> shown;
    // Keyed by the texts and not by the song's id, so an edited artist or tempo makes a new entry
    // by itself, and songs with the same line share one.
    const QString key = parts.artist + QLatin1Char('\x1f') + parts.readout + QLatin1Char('\x1f') + QString::number(qRound(width * 4))
                        + QLatin1Char('\x1f') + QString::number(qHash(font));
    if (const auto it = shown.constFind(key); it != shown.cend())
        return *it;
    // Old entries are never looked up again after an edit or a resize, so the table is emptied
    // once it has grown past this size.
    if (shown.size() > 8192)
        shown.clear();
    return *shown.insert(key, shownTrackSubtitle(QFontMetricsF(font), parts, width));
}

// The width of a tile's caption lines.
double tileCaptionWidth(const QRectF& tile) { return tile.width() - 4; }

// A tile's caption under its cover: the title, then one line under it.
void paintTileCaption(QPainter& p, const ui::AppTheme& theme, double scale, const QRectF& tile, const QRectF& cover, const QString& title,
                      const QString& subtitle, quint32 subtitleArgb)
{
    const QFont titleFont = theme.text.titleSmall.font(scale);
    const QFont subFont = theme.text.bodySmall.font(scale);
    const double titleHeight = QFontMetricsF(titleFont).height();
    // The caption hangs from the cover's lower edge, 6 below it, so titles along a row of tiles
    // line up whether or not a tile has a second line. The text is inset by 2 on each side, which
    // is the 4 that tileCaptionWidth() takes off.
    const double top = cover.bottom() + 6;
    paintElided(p, QRectF(tile.left() + 2, top, tileCaptionWidth(tile), titleHeight), title, titleFont, theme.colors.onSurface);
    if (!subtitle.isEmpty())
        paintElided(p, QRectF(tile.left() + 2, top + titleHeight, tileCaptionWidth(tile), QFontMetricsF(subFont).height()), subtitle, subFont,
                    subtitleArgb);
}

} // namespace

// The picture for an address, looked up through m_painted. Callers must test for a null image and
// then draw the generated cover instead.
QImage LibraryBrowseView::coverPicture(const std::optional<QString>& address, double size) const
{
    return m_painted.picture(m_in.covers, m_httpBase, address, size, viewport());
}

ui::FolderArtSpec LibraryBrowseView::folderArtSpec(const protocol::Folder& folder) const
{
    // The name's art only stands in for a folder the index does not know (it is not made otherwise:
    // it costs a dance lookup and the initials, per tile and paint).
    if (m_art) {
        if (std::optional<ui::FolderArtSpec> known = m_art->specFor(QString::fromStdString(folder.id())))
            return std::move(*known);
    }
    return ui::FolderArtSpec::fromName(QString::fromStdString(folder.name()));
}

// Bundles what is needed to draw the art later without drawing it now. The lambdas hold their own
// copy of the spec, so the result can outlive the folder it was made from. hasPicture tells the
// warmer to pass over folders that have an image address.
LibraryBrowseView::GeneratedCover LibraryBrowseView::folderCover(const ui::FolderArtSpec& spec)
{
    return {.key = ui::folderArtKey(spec),
            .draw = [spec](QPainter& painter, const QRectF& local) { ui::paintFolderArt(painter, local, spec); },
            .standIn = [spec] { return ui::folderArtStandIn(spec); },
            .hasPicture = spec.imageUrl.has_value()};
}

// The generated cover is made from the title and a colour seed taken from the song's folder, and
// the key holds just these two. Songs with the same title and seed therefore share one drawn
// cover. Without m_art there is no seed.
LibraryBrowseView::GeneratedCover LibraryBrowseView::songCover(const protocol::Track& song) const
{
    const std::optional<QString> folderId = song.folderId() ? std::optional(QString::fromStdString(*song.folderId())) : std::nullopt;
    const std::optional<QString> seed = m_art ? m_art->colorSeedFor(folderId) : std::nullopt;
    const QString title = QString::fromStdString(song.title());
    return {.key = ui::monogramArtKey(title, seed),
            .draw = [title, seed](QPainter& painter, const QRectF& local) { ui::paintMonogram(painter, local, title, seed); },
            .standIn = [title, seed] { return ui::monogramStandIn(title, seed); },
            .hasPicture = song.coverUrl().has_value()};
}

// The generated cover of an item with the size and corner radius it is painted at. Drawn art is
// looked up by both, so the radii here must match those in the paint functions: 12 for tiles, 8
// for folder rows, 6 for song rows. Otherwise the warmer would draw covers that no paint finds. A
// phantom has no cover.
std::optional<LibraryBrowseView::PlacedCover> LibraryBrowseView::placedCover(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return std::nullopt;
    const Item& entry = m_items[std::size_t(item)];
    if (entry.phantom)
        return std::nullopt;
    const QSizeF size = (m_grid ? tileCoverRect(entry.rect) : rowCoverRect(entry.rect)).size();
    if (entry.section == Section::folders) {
        const auto folder = folderAt(entry.index);
        if (!folder)
            return std::nullopt;
        return PlacedCover{folderCover(folderArtSpec(*folder)), size, m_grid ? 12.0 : 8.0};
    }
    const auto song = songAtItem(item);
    if (!song)
        return std::nullopt;
    return PlacedCover{songCover(*song), size, m_grid ? 12.0 : 6.0};
}

void LibraryBrowseView::paintGeneratedCover(QPainter& p, const GeneratedCover& cover, const QRectF& box, double radius) const
{
    if (!m_painted.hasArt(cover.key, box.size(), radius, devicePixelRatioF()) && ++m_coversDrawnInPaint > kCoversPerPaint) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(cover.standIn());
        p.drawRoundedRect(box, radius, radius);
        p.restore();
        // Makes paintEvent() start the warmer, which then draws the covers in view before it looks
        // further.
        m_showsStandIns = true;
        return;
    }
    m_painted.paintArt(p, cover.key, box, radius, devicePixelRatioF(), cover.draw);
}

void LibraryBrowseView::paintFolderCover(QPainter& p, const protocol::Folder& folder, const QRectF& box, double radius) const
{
    const ui::FolderArtSpec spec = folderArtSpec(folder);
    // The picture comes first and the generated art is the fallback. Covers are square, so the
    // width alone gives the size to ask for.
    const QImage picture = coverPicture(spec.imageUrl, box.width());
    if (!picture.isNull())
        return ui::PaintedCovers::paintPicture(p, box, radius, picture);
    paintGeneratedCover(p, folderCover(spec), box, radius);
}

void LibraryBrowseView::warmCoversNearView()
{
    // Drawing a generated cover costs about a millisecond; a row of tiles scrolled in at once would
    // cost a frame several, a jump (End, Page Down) a whole view of them. Between frames the covers
    // a scroll or a drag is about to bring in are drawn ahead, two per turn, so the frame that shows
    // them only copies them.
    constexpr int kCoversPerTurn = 2;
    if (!isVisible())
        return;
    const double height = viewport()->height();
    const double ratio = devicePixelRatioF();
    const auto warm = [&](const Item& item) {
        // The index is worked out from the item's address, so `warm` must be given a reference
        // into m_items and never a copy.
        const std::optional<PlacedCover> placed = placedCover(int(&item - m_items.data()));
        // An item with a picture address is expected to show that picture, so no turn is spent on
        // its generated art. Should the picture be missing, the paint draws the art within its own
        // limit.
        if (!placed || placed->cover.hasPicture)
            return false;
        return m_painted.warmArt(placed->cover.key, placed->size, placed->radius, ratio, placed->cover.draw);
    };
    if (m_showsStandIns) {
        // The covers in view, as many per turn as a paint draws, then one repaint shows them all.
        int drawn = 0;
        auto at = std::lower_bound(m_items.begin(), m_items.end(), m_scrollY, [](const Item& item, double v) { return item.rect.bottom() <= v; });
        for (; at != m_items.end() && at->rect.top() <= m_scrollY + height; ++at) {
            // Just covers for which `warm` returns true count, so those already drawn cost no part
            // of the turn. With 5 missing, the turns draw 2, 2 and 1, and the third reaches the
            // end and asks for the repaint.
            if (warm(*at) && ++drawn == kCoversPerPaint) {
                m_coverWarmer->start();
                return;
            }
        }
        // Cleared before the repaint, not after it: a paint that still misses a cover sets the
        // flag again and the work goes on.
        m_showsStandIns = false;
        viewport()->update();
        m_coverWarmer->start();
        return;
    }
    // Covers one view on either side: at offset 1000 in a view 600 high, the walk goes from 400 to
    // 2200.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), m_scrollY - height,
                               [](const Item& item, double v) { return item.rect.bottom() <= v; });
    int drawn = 0;
    for (; it != m_items.end() && it->rect.top() <= m_scrollY + 2 * height; ++it) {
        if (warm(*it) && ++drawn == kCoversPerTurn) {
            m_coverWarmer->start();
            return;
        }
    }
    // Reached just when a whole walk stayed under the limit, so the range around this offset is
    // done. paintEvent() measures from here how far the view has moved since.
    m_coversWarmedAt = m_scrollY;
    // Then the rings of every look at the covers' size, one a turn: a jump (End, a search result)
    // to covers not drawn yet would otherwise stroke the looks its first covers need as it paints.
    if (!m_items.empty()) {
        // Within one form all items have the same size, folders and songs alike, so the first one
        // stands for the rest.
        const QRectF first = m_items.front().rect;
        if (ui::warmArtRings((m_grid ? tileCoverRect(first) : rowCoverRect(first)).size(), ratio))
            m_coverWarmer->start();
    }
}

// True just for art drawn at the item's present size, radius and pixel ratio, so it can turn false
// after a resize. An item without a cover gives false.
bool LibraryBrowseView::coverDrawn(int item) const
{
    const std::optional<PlacedCover> placed = placedCover(item);
    return placed && m_painted.hasArt(placed->cover.key, placed->size, placed->radius, devicePixelRatioF());
}

void LibraryBrowseView::paintSongCover(QPainter& p, const protocol::Track& song, const QRectF& box, double radius) const
{
    // Unlike a folder, whose address comes from its art spec, a song brings its own. The order is
    // the same: picture first, then the generated cover.
    const std::optional<QString> address = song.coverUrl() ? std::optional(QString::fromStdString(*song.coverUrl())) : std::nullopt;
    const QImage picture = coverPicture(address, box.width());
    if (!picture.isNull())
        return ui::PaintedCovers::paintPicture(p, box, radius, picture);
    paintGeneratedCover(p, songCover(song), box, radius);
}

void LibraryBrowseView::paintHeader(QPainter& p, const QRectF& rect, const QString& title) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QFont font = theme.text.labelSmall.font(ui::textScaleOf(this));
    font.setBold(true);
    // Set before the text is measured, so the width below includes the spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QString caps = title.toUpper();
    p.setFont(font);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(caps);
    // One unit more than measured, so rounding does not make paintElided() cut a title that fits.
    const QRectF textRect(rect.left() + 16, rect.top(), textWidth + 1, rect.height());
    paintElided(p, textRect, caps, font, theme.colors.onSurfaceVariant);
    double lineEnd = rect.right() - 16;
    // The songs' header is recognised by its position. The comparison is exact, so the caller must
    // pass the header moved by m_scrollY, as paintEvent() does.
    if (m_offer && m_offer->isVisible() && m_songsHeader && rect.top() == m_songsHeader->top() - m_scrollY)
        lineEnd = m_offer->geometry().left() - 8;
    // With no room left past the 12 after the title, the line is left out instead of being drawn
    // backwards.
    if (lineEnd > textRect.right() + 12) {
        p.setPen(QPen(QColor::fromRgba(theme.colors.outlineVariant), 1));
        p.drawLine(QPointF(textRect.right() + 12, rect.center().y()), QPointF(lineEnd, rect.center().y()));
    }
}

QRectF LibraryBrowseView::controlRectIn(int item, const QRectF& rect, Control control) const
{
    // Where the item is drawn (shifted by a drag, or the lifted copy under the pointer) its controls
    // go with it; their laid-out places stay empty.
    const QRectF control_ = controlRect(item, control);
    // Moves the control by as much as the item: an item laid out at y = 100 and drawn at 130 has
    // its menu 30 lower too.
    return control_.isEmpty() ? control_ : control_.translated(rect.topLeft() - viewportRect(item).topLeft());
}

// Paints one item into `rect`, which during a drag differs from its laid-out place. The painter's
// state is saved around it, so the row and tile painters may leave their pen and brush changed. A
// proxy is drawn at 60 % and gets neither the pop nor the focus ring.
void LibraryBrowseView::paintItem(QPainter& p, int item, const QRectF& rect, bool proxy) const
{
    const Item& entry = m_items[std::size_t(item)];
    p.save();
    if (proxy)
        p.setOpacity(p.opacity() * 0.6);
    if (entry.section == Section::songs && !proxy) {
        // The pop of a queued song scales it about its centre.
        if (const auto song = songAtItem(item)) {
            const double scale = popScale(song->id());
            if (scale != 1) {
                p.translate(rect.center());
                p.scale(scale, scale);
                p.translate(-rect.center());
            }
        }
    }
    if (entry.phantom) {
        paintPhantomTile(p, rect);
    } else if (m_grid) {
        entry.section == Section::folders ? paintFolderTile(p, item, rect) : paintSongTile(p, item, rect);
    } else {
        entry.section == Section::folders ? paintFolderRow(p, item, rect) : paintSongRow(p, item, rect);
    }
    // Still under the pop's scaling, so the ring grows with the item. It is inset by 1 so that its
    // stroke of 2 stays inside the item's rectangle. The focused item keeps its index when the
    // view loses focus but shows no ring.
    if (m_focus == item && hasFocus() && !proxy) {
        const ui::AppTheme& theme = ui::themeOf(this);
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 10, 10);
    }
    p.restore();
}

void LibraryBrowseView::paintFolderRow(QPainter& p, int item, const QRectF& rect) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const auto folder = folderAt(m_items[std::size_t(item)].index);
    const LibraryRowMetrics m = libraryRowMetrics(m_density);
    const QRectF background = rect.adjusted(m.side, m.outer, -m.side, -m.outer);
    // A folder that a drag is aimed at shows the target colour even while hovered. With no target
    // the signal's value is empty and matches no folder.
    const bool targeted = m_screen.folderTargetSignal().value() == folder->id();
    const bool hovered = m_hovered == item;
    p.setPen(Qt::NoPen);
    if (targeted)
        p.setBrush(QColor::fromRgba(ui::blendOver(theme.colors.primary, 0.18, theme.colors.surfaceContainer)));
    else if (hovered)
        p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerLow));
    else
        p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(background, 10, 10);

    const double affordance = ui::rowAffordanceOpacity(hovered);
    p.save();
    // The handle and the menu icon fade together with the pointer, on top of any opacity the
    // painter already has.
    p.setOpacity(p.opacity() * affordance);
    ui::paintIcon(p, controlRectIn(item, rect, Control::handle), ui::icons::kDragIndicator, 22, theme.colors.onSurfaceVariant);
    p.restore();

    const QRectF cover = rowCoverRect(rect);
    paintFolderCover(p, *folder, cover, 8);
    if (folder->lockedSource())
        paintLockBadge(p, cover.bottomRight() - QPointF(4, 4), 14);

    const QRectF menu = controlRectIn(item, rect, Control::menu);
    const double textLeft = cover.right() + 12;
    // The text ends 4 before the menu, or 8 inside the background if the folder shows none, so a
    // long name is cut before it runs under the icon.
    const double textRight = (menu.isEmpty() ? background.right() - 8 : menu.left() - 4);
    const auto lines = folderSubtitleLines(*folder, m_art ? m_art->specFor(QString::fromStdString(folder->id())) : std::nullopt, m_nowMs,
                                           LibraryItemForm::row);
    const QFont titleFont = theme.text.titleSmall.font(scale);
    const QFont subFont = theme.text.bodySmall.font(scale);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double subHeight = QFontMetricsF(subFont).height();
    const double block = titleHeight + subHeight * double(lines.size());
    // Title and lines are centred as one block: a title of 20 and two lines of 16 make 52, so
    // around a centre of 40 the title starts at 14.
    double y = background.center().y() - block / 2;
    paintElided(p, QRectF(textLeft, y, textRight - textLeft, titleHeight), QString::fromStdString(folder->name()), titleFont,
                theme.colors.onSurface);
    y += titleHeight;
    for (const LibrarySubtitleLine& line : lines) {
        const quint32 color = line.tone == LibraryLineTone::error     ? theme.colors.error
                              : line.tone == LibraryLineTone::regular ? theme.colors.onSurface
                                                                      : theme.colors.onSurfaceVariant;
        paintElided(p, QRectF(textLeft, y, textRight - textLeft, subHeight), line.text, subFont, color);
        y += subHeight;
    }
    if (!menu.isEmpty()) {
        p.save();
        p.setOpacity(p.opacity() * affordance);
        ui::paintIcon(p, menu, ui::icons::kMoreVert, 22, theme.colors.onSurfaceVariant);
        p.restore();
    }
}

void LibraryBrowseView::paintSongRow(QPainter& p, int item, const QRectF& rect) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const auto song = songAtItem(item);
    // An item may have no song behind it; the row then stays empty.
    if (!song)
        return;
    const LibraryRowMetrics m = libraryRowMetrics(m_density);
    const QRectF background = rect.adjusted(m.side, m.outer, -m.side, -m.outer);
    const bool selectMode = selecting();
    // The selection counts just in select mode, so a leftover selection colours nothing outside
    // it.
    const bool selected = selectMode && m_screen.selection().contains(song->id());
    const bool hovered = m_hovered == item;
    p.setPen(Qt::NoPen);
    if (selected)
        p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHigh));
    else if (hovered)
        p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerLow));
    else
        p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(background, 10, 10);

    const double affordance = ui::rowAffordanceOpacity(hovered);
    // Worked out here and not through controlRect(), which gives an empty handle for songs in
    // select mode. The check mark still needs that place, and the cover after it must not move
    // when the mode changes.
    const QRectF handleBox(background.left(), background.top(), 24 + 2 * m.handle, background.height());
    if (selectMode) {
        ui::paintIcon(p, handleBox, selected ? ui::icons::kCheckCircle : ui::icons::kRadioButtonUnchecked, 22,
                      selected ? theme.colors.onSurface : theme.colors.onSurfaceVariant);
    } else {
        p.save();
        p.setOpacity(p.opacity() * affordance);
        ui::paintIcon(p, handleBox, ui::icons::kDragIndicator, 22, theme.colors.onSurfaceVariant);
        p.restore();
    }

    const QRectF cover = rowCoverRect(rect);
    paintSongCover(p, *song, cover, 6);
    const ui::TrackSourceVisual& visual = ui::trackSourceVisual(*song);
    // Songs from any source but an upload get a dot in the source's colour. It reaches 2 beyond
    // the cover's corner, and the ring in the surface colour sets it off from the picture.
    if (visual.icon != ui::TrackSourceIcon::upload) {
        p.setPen(QPen(QColor::fromRgba(theme.colors.surface), 1.5));
        p.setBrush(visual.color());
        p.drawEllipse(QRectF(cover.right() - 8, cover.bottom() - 8, 10, 10));
        p.setPen(Qt::NoPen);
    }

    const QRectF menu = controlRectIn(item, rect, Control::menu);
    const QRectF add = controlRectIn(item, rect, Control::addToQueue);
    const double textLeft = cover.right() + 12;
    // The button to the left of the others limits the text. addToQueue stands left of the menu, so
    // it is asked first, then the menu, then the background's edge.
    const double firstControl = !add.isEmpty() ? add.left() : !menu.isEmpty() ? menu.left() : background.right() - 4;
    const double textRight = firstControl - 4;
    const QFont titleFont = theme.text.titleSmall.font(scale);
    const QFont subFont = theme.text.bodySmall.font(scale);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double subHeight = QFontMetricsF(subFont).height();
    // Cut to the same width it is drawn in below, or paintElided() could cut it a second time.
    const QString subtitle = shownSubtitle(*song, LibraryItemForm::row, subFont, textRight - textLeft);
    // Without a second line the title is centred alone; the later call with the empty text then
    // draws nothing.
    const double block = titleHeight + (subtitle.isEmpty() ? 0 : subHeight);
    const double y = background.center().y() - block / 2;
    paintElided(p, QRectF(textLeft, y, textRight - textLeft, titleHeight), QString::fromStdString(song->title()), titleFont,
                theme.colors.onSurface);
    paintElided(p, QRectF(textLeft, y + titleHeight, textRight - textLeft, subHeight), subtitle, subFont, theme.colors.onSurfaceVariant);
    p.save();
    p.setOpacity(p.opacity() * affordance);
    if (!add.isEmpty())
        ui::paintIcon(p, add, ui::icons::kAddToQueue, 22, theme.colors.onSurfaceVariant);
    if (!menu.isEmpty())
        ui::paintIcon(p, menu, ui::icons::kMoreVert, 22, theme.colors.onSurfaceVariant);
    p.restore();
}

void LibraryBrowseView::paintFolderTile(QPainter& p, int item, const QRectF& rect) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const auto folder = folderAt(m_items[std::size_t(item)].index);
    const QRectF cover = tileCoverRect(rect);
    const bool hovered = m_hovered == item;
    if (hovered) {
        p.setPen(Qt::NoPen);
        // A soft shadow from three faint shapes, the largest first, which overlap and so darken
        // toward the cover. They are moved down: for i = 3 the shape reaches 1 above the cover and
        // 6 below it.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 22));
            p.drawRoundedRect(cover.adjusted(-i, -i + 2, i, i + 3), 12 + i, 12 + i);
        }
    }
    paintFolderCover(p, *folder, cover, 12);
    if (folder->lockedSource())
        paintLockBadge(p, cover.topLeft() + QPointF(16, 16), 20);
    // Painted over the cover, which is opaque and would hide it, but before the chips, so those
    // stay clear of the tint.
    if (m_screen.folderTargetSignal().value() == folder->id()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::fadedColor(theme.colors.primary, 0.3));
        p.drawRoundedRect(cover, 12, 12);
    }
    const double corner = cornerOpacity(item);
    paintCornerChip(p, controlRectIn(item, rect, Control::menu), ui::icons::kMoreHoriz, corner);
    paintCornerChip(p, controlRectIn(item, rect, Control::grip), ui::icons::kDragIndicator, corner);

    const auto lines = folderSubtitleLines(*folder, m_art ? m_art->specFor(QString::fromStdString(folder->id())) : std::nullopt, m_nowMs,
                                           LibraryItemForm::tile);
    // A tile has room for one line, so just the first is shown. With none, the empty line makes
    // paintTileCaption() draw the title alone.
    const LibrarySubtitleLine line = lines.empty() ? LibrarySubtitleLine{} : lines.front();
    const quint32 color = line.tone == LibraryLineTone::error     ? theme.colors.error
                          : line.tone == LibraryLineTone::regular ? theme.colors.onSurface
                                                                  : theme.colors.onSurfaceVariant;
    paintTileCaption(p, theme, scale, rect, cover, QString::fromStdString(folder->name()), line.text, color);
}

void LibraryBrowseView::paintSongTile(QPainter& p, int item, const QRectF& rect) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const auto song = songAtItem(item);
    if (!song)
        return;
    const QRectF cover = tileCoverRect(rect);
    const bool hovered = m_hovered == item;
    const bool selectMode = selecting();
    const bool selected = selectMode && m_screen.selection().contains(song->id());
    if (hovered) {
        p.setPen(Qt::NoPen);
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 22));
            p.drawRoundedRect(cover.adjusted(-i, -i + 2, i, i + 3), 12 + i, 12 + i);
        }
    }
    paintSongCover(p, *song, cover, 12);
    // The source pill near the top-left corner.
    const QRectF pill(cover.left() + 8, cover.top() + 8, 22, 22);
    const ui::TrackSourceVisual& visual = ui::trackSourceVisual(*song);
    const char16_t sourceGlyph = ui::trackSourceGlyph(*song);
    // Glyph and colour are both in the stamp's name because they differ between sources, and all
    // pills share one size.
    paintStamp(p, pill, QStringLiteral("pill%1:%2").arg(int(sourceGlyph)).arg(visual.argb),
               [sourceGlyph, argb = visual.argb](QPainter& painter, const QRectF& local) {
                   painter.setPen(Qt::NoPen);
                   painter.setBrush(QColor(0, 0, 0, 115)); // black at 45 %
                   painter.drawEllipse(local);
                   ui::paintIcon(painter, local, sourceGlyph, 12, argb);
               });
    p.setPen(Qt::NoPen);
    if (hovered && m_inRoom && !selectMode) {
        p.setBrush(QColor(0, 0, 0, 71)); // black at 28 %
        QPainterPath veil;
        veil.addRoundedRect(cover, 12, 12);
        p.drawPath(veil);
        // The glyph takes 40 % of the cover up to a limit: 48 on a cover 120 wide, 56 on one 200
        // wide, where 40 % would be 80.
        ui::paintIcon(p, cover, ui::icons::kPlayArrow, std::min(56.0, cover.width() * 0.4), 0xFFFFFFFF);
    }
    // In select mode each song tile gets a ring and the selected ones a veil and a check mark as
    // well. The corner chips are left out, since a click is then about selecting.
    if (selectMode) {
        if (selected) {
            p.setBrush(QColor(0, 0, 0, 102)); // black at 40 %
            p.drawRoundedRect(cover, 12, 12);
            ui::paintIcon(p, cover, ui::icons::kCheckCircle, 36, 0xFFFFFFFF);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(selected ? theme.colors.onSurface : theme.colors.outline), 2));
        p.drawRoundedRect(cover.adjusted(1, 1, -1, -1), 12, 12);
        p.setPen(Qt::NoPen);
    } else {
        const double corner = cornerOpacity(item);
        paintCornerChip(p, controlRectIn(item, rect, Control::menu), ui::icons::kMoreHoriz, corner);
        paintCornerChip(p, controlRectIn(item, rect, Control::grip), ui::icons::kDragIndicator, corner);
    }
    paintTileCaption(p, theme, scale, rect, cover, QString::fromStdString(song->title()),
                     shownSubtitle(*song, LibraryItemForm::tile, theme.text.bodySmall.font(scale), tileCaptionWidth(rect)),
                     theme.colors.onSurfaceVariant);
}

// Marks the folder with this id as the place a drop goes to. It uses the shifted place, so the
// mark stays on the folder while others make room. If the folder is not laid out, nothing is
// drawn.
void LibraryBrowseView::paintArmedMark(QPainter& p, const std::string& folderId) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item& entry = m_items[std::size_t(i)];
        if (entry.section != Section::folders || entry.phantom)
            continue;
        const auto folder = folderAt(entry.index);
        if (!folder || folder->id() != folderId)
            continue;
        const QRectF rect = shiftedRect(i);
        QRectF box;
        double radius = 10;
        if (m_grid) {
            box = tileCoverRect(rect);
            radius = 12;
        } else {
            // The same box and radius as the row's background, so the outline follows its edge.
            const LibraryRowMetrics m = libraryRowMetrics(m_density);
            box = rect.adjusted(m.side, m.outer, -m.side, -m.outer);
        }
        p.save();
        p.setBrush(ui::fadedColor(theme.colors.primary, 0.18));
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
        p.restore();
        return;
    }
}

void LibraryBrowseView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    // A view's first paint comes with its making (and a page's with the page's): it draws no cover.
    m_coversDrawnInPaint = m_paintedOnce ? 0 : kCoversPerPaint;
    m_paintedOnce = true;
    const QRectF exposed = event->rect();
    const ui::AppTheme& theme = ui::themeOf(this);
    p.fillRect(exposed, QColor::fromRgba(theme.colors.surface));
    if (m_foldersHeader)
        paintHeader(p, m_foldersHeader->translated(0, -m_scrollY), l10n::LibraryBrowseTexts::foldersHeader());
    if (m_songsHeader)
        paintHeader(p, m_songsHeader->translated(0, -m_scrollY), l10n::LibraryBrowseTexts::songsHeader());
    // Only the items in view: a binary search finds the first, the walk stops below the view.
    const double top = m_scrollY + exposed.top();
    const double bottom = m_scrollY + exposed.bottom();
    // Searches by laid-out places, but a drag can draw an item away from its own. The 64 on either
    // side brings in neighbours that may have moved into view; the test on the shifted rectangle
    // below drops the others.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), top - 64, [](const Item& item, double v) { return item.rect.bottom() <= v; });
    for (; it != m_items.end() && it->rect.top() <= bottom + 64; ++it) {
        const int item = int(it - m_items.begin());
        bool dragging = false;
        if (m_grid) {
            const auto& grid = it->section == Section::folders ? m_folderGrid : m_trackGrid;
            const auto* tile = grid->itemAt(it->index);
            // An item out of the registered range may have no state, so the pointer is tested
            // before its flag is read.
            dragging = grid->isDragging() && tile && tile->dragging;
        } else {
            const auto& list = it->section == Section::folders ? m_folderList : m_trackList;
            const auto* row = list->itemAt(it->index);
            dragging = list->isDragging() && row && row->dragging;
        }
        if (dragging)
            continue; // the dragged item's place stays open; its proxy follows the pointer
        const QRectF rect = shiftedRect(item);
        // The slack of 8 keeps items whose hover shadow reaches into the exposed part, since that
        // shadow goes up to 6 below a cover.
        if (rect.bottom() < exposed.top() - 8 || rect.top() > exposed.bottom() + 8)
            continue;
        paintItem(p, item, rect, false);
    }
    paintDropGap(p);
    // The proxy of a drag under way. Over an armed folder it lets that folder show through, and the
    // folder's armed mark is drawn again over it, so the user sees where the drop goes.
    const std::optional<std::string> armed = m_screen.folderTargetSignal().value();
    // A drag state knows a section and an index in it, not a position in m_items, so the item is
    // looked up. If it is gone, no proxy is drawn.
    const auto proxyOf = [&](Section section, int index, const QRectF& rect) {
        for (int i = 0; i < int(m_items.size()); ++i)
            if (m_items[std::size_t(i)].section == section && m_items[std::size_t(i)].index == index) {
                p.save();
                // Thins out just the plate and its shadow. The restore() before paintItem() ends
                // this, and the item then gets its own 60 %.
                if (armed)
                    p.setOpacity(0.4);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 40));
                p.drawRoundedRect(rect.adjusted(-2, 1, 2, 5), 12, 12);
                p.setBrush(QColor::fromRgba(theme.colors.surfaceContainer));
                p.drawRoundedRect(rect, 10, 10);
                p.restore();
                paintItem(p, i, rect, true);
                return;
            }
    };
    // dragIndex() is read without a test of its own, so it must stay behind isDragging(). The
    // proxies come after the items and the gap so that they lie on top.
    if (m_folderList->isDragging())
        proxyOf(Section::folders, *m_folderList->dragIndex(), m_folderList->proxyRect());
    if (m_trackList->isDragging())
        proxyOf(Section::songs, *m_trackList->dragIndex(), m_trackList->proxyRect());
    if (m_folderGrid->isDragging())
        proxyOf(Section::folders, *m_folderGrid->dragIndex(), m_folderGrid->proxyRect());
    if (m_trackGrid->isDragging())
        proxyOf(Section::songs, *m_trackGrid->dragIndex(), m_trackGrid->proxyRect());
    if (armed)
        paintArmedMark(p, *armed);
    if ((m_showsStandIns || !m_coversWarmedAt || std::abs(*m_coversWarmedAt - m_scrollY) >= viewport()->height() / 4.0)
        && !m_coverWarmer->isActive())
        m_coverWarmer->start();
}


double LibraryBrowseView::cornerOpacity(int item) const
{
    // The keyboard focus shows the chips as hovering does, but just while the view has the focus.
    return tileCornerOpacity(m_hovered == item, m_focus == item && hasFocus(), LibraryPointerMode::ensureTracking().hides());
}

double LibraryBrowseView::popScale(const std::string& songId) const
{
    const auto it = m_pops.find(songId);
    // No pop, or one that has run its course, gives exactly 1, so paintItem() can skip the
    // transform with a plain comparison.
    if (it == m_pops.end() || it->second.t >= 1)
        return 1;
    return ui::popScaleAt(it->second.t, m_grid ? kPopPeakTile : kPopPeakRow);
}

} // namespace fc::screens
