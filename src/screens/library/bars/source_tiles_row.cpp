/*
 * Draws the source tiles as checkable buttons and keeps them in a strip that scrolls sideways.
 * setTiles() compares the new specs with the last ones: when just the selection moved it updates
 * the check marks, otherwise it remakes the tiles. A click passes the tile's spec to the callback
 * and leaves the check mark alone, which changes when setTiles() is called again. A tile's size
 * and its painting are computed separately from the same measures and have to be changed together.
 */
#include "screens/library/bars/source_tiles_row.h"

#include "l10n/library_bar_texts.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/control_states.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace fc::screens {

namespace {

// With the strip's margins of 2 above and below, a tile fills the 48 pixels that fitHeight()
// reserves.
constexpr int kTileHeight = 44;
constexpr int kTileRadius = 12;
constexpr int kTileIcon = 20;
constexpr int kTileGap = 8;
constexpr int kBadgeHeight = 20;
// Applies to the icon and the label; the badge is painted at full opacity.
constexpr double kNeedsLinkOpacity = 0.55;

int tilePadding(bool compact)
{
    return compact ? 10 : 14;
}

} // namespace

SourceTile::SourceTile(SourceTileSpec spec, bool compact, QWidget* parent)
    : QAbstractButton(parent)
    , m_spec(std::move(spec))
    , m_compact(compact)
{
    // Indexed by the tab's numeric value, so the order must follow LibraryTab and a new tab needs
    // an entry here.
    static const char* const names[] = {"libraryTab-library", "libraryTab-myPlaylists", "libraryTab-synced", "libraryTab-appleMusic"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(m_spec.tab)]));
    // Has to come before setChecked(), which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setChecked(m_spec.selected);
    ui::setAccessibleRole(this, QAccessible::PageTab); // one of the library's tabs, selected while shown
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_spec.label);
    setAccessibleDescription(m_spec.sublabel);
    setToolTip(m_spec.sublabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SourceTile::labelFont() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.labelLarge;
    style.weight = 600;
    return style.font(ui::textScaleOf(this));
}

QFont SourceTile::badgeFont() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.labelSmall;
    // Digits of equal width keep counts with the same number of digits equally wide.
    style.tabularFigures = true;
    if (m_spec.needsLink)
        style.weight = 700;
    return style.font(ui::textScaleOf(this));
}

// Adds up what paintEvent() draws from left to right. A full-size tile with a 60 pixel label and a
// 20 pixel badge text takes 14 + 20 + 8 + 60 + 14 = 116, plus 8 + 32 for the badge, so 156.
QSize SourceTile::sizeHint() const
{
    const int pad = tilePadding(m_compact);
    int width = pad + kTileIcon + kTileGap + QFontMetrics(labelFont()).horizontalAdvance(m_spec.label) + pad;
    if (const std::optional<QString> text = badge()) {
        int badgeWidth = QFontMetrics(badgeFont()).horizontalAdvance(*text) + 12;
        // The link icon and its gap, the same 16 that paintEvent() adds.
        if (m_spec.needsLink)
            badgeWidth += 14 + 2;
        width += kTileGap + badgeWidth;
    }
    return {width, kTileHeight};
}

void SourceTile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        // The event stays accepted, so the key does not also reach a parent widget.
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SourceTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SourceTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SourceTile::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& c = ui::themeOf(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // Inset by half a pixel so the one pixel outline falls on whole pixels and is not cut at the
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kTileRadius, kTileRadius);
    if (selected)
        p.fillPath(shape, QColor::fromRgba(c.surfaceContainerHighest));
    // Painted over the selected fill so both show. Focus is left out because the outline below
    // marks it.
    if (const auto overlay = ui::neutralOverlay(c, {.pressed = isDown(), .hovered = m_hovered, .focused = false}))
        p.fillPath(shape, QColor::fromRgba(*overlay));
    // Focus wins over selection: a focused tile has the primary outline, two pixels wide, whether
    // or not it is selected.
    const quint32 outline = hasFocus() ? c.primary : selected ? c.outline : ui::withOpacity(c.outlineVariant, 0.6);
    p.setPen(QPen(QColor::fromRgba(outline), hasFocus() ? 2 : 1));
    p.drawPath(shape);

    const double dim = m_spec.needsLink ? kNeedsLinkOpacity : 1;
    // A colour of 0 means the tile has none of its own, and the muted theme colour is used.
    const quint32 tint = m_spec.color ? m_spec.color : c.onSurfaceVariant;
    const int pad = tilePadding(m_compact);
    double x = pad;
    p.setOpacity(dim);
    ui::paintIcon(p, QRectF(x, 0, kTileIcon, height()), m_spec.icon, kTileIcon, tint);
    x += kTileIcon + kTileGap;
    p.setFont(labelFont());
    p.setPen(QColor::fromRgba(selected ? c.onSurface : c.onSurfaceVariant));
    const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(m_spec.label);
    // The extra pixel leaves room for rounding, so the last letter is not clipped.
    p.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_spec.label);
    // In the 156 pixel example the badge starts at 14 + 28 + 60 + 8 = 110 and ends at 142, leaving
    // the padding of 14.
    x += labelWidth + kTileGap;
    p.setOpacity(1);

    const std::optional<QString> text = badge();
    if (!text)
        return;
    const QFont font = badgeFont();
    const int textWidth = QFontMetrics(font).horizontalAdvance(*text);
    const double badgeWidth = textWidth + 12 + (m_spec.needsLink ? 16 : 0);
    const QRectF pill(x, (height() - kBadgeHeight) / 2.0, badgeWidth, kBadgeHeight);
    const quint32 badgeTint = m_spec.needsLink ? tint : c.onSurfaceVariant;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ui::withOpacity(badgeTint, 0.14)));
    p.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    double tx = pill.left() + 6;
    if (m_spec.needsLink) {
        ui::paintIcon(p, QRectF(tx, pill.top(), 14, pill.height()), ui::icons::kLink, 14, badgeTint);
        tx += 16;
    }
    p.setFont(font);
    p.setPen(QColor::fromRgba(badgeTint));
    p.drawText(QRectF(tx, pill.top(), textWidth + 1, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, *text);
}

// ---- the row ----

SourceTilesRow::SourceTilesRow(std::function<void(const SourceTileSpec&)> onTap, QWidget* parent)
    : ui::SideScrollArea(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("sourceTilesRow"));
    setAccessibleName(l10n::LibraryBarTexts::sources());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tiles take the keyboard focus, so the scroll area itself is no extra Tab stop.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("sourceTilesStrip"));
    m_line = new QHBoxLayout(m_strip);
    // The row is as tall as the toolbar's buttons, so the keyboard reads it first.
    m_line->setContentsMargins(0, 2, 0, 2);
    m_line->setSpacing(8);
    // Takes the spare width and keeps the tiles at the start. setTiles() inserts before it, so it
    // stays last.
    m_line->addStretch(1);
    setWidget(m_strip);
    // setWidget turns the fill on: the row stays on the bar's own background.
    m_strip->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fitHeight();
}

SourceTile* SourceTilesRow::tileFor(LibraryTab tab) const
{
    for (SourceTile* tile : m_tileWidgets)
        if (tile->spec().tab == tab)
            return tile;
    return nullptr;
}

void SourceTilesRow::setTiles(std::vector<SourceTileSpec> tiles, bool compact)
{
    // The made flag keeps the first call from passing as unchanged.
    if (m_made && tiles == m_specs && compact == m_compact)
        return;
    // Only the selection moved: the tiles stay (and keep the focus).
    bool sameButSelection = m_made && compact == m_compact && tiles.size() == m_specs.size();
    for (std::size_t i = 0; sameButSelection && i < tiles.size(); ++i) {
        // The copy takes the old selected flag, so the comparison sees everything else. Moving
        // from Library to Synced compares equal; a song count going from 10 to 11 in the badge
        // does not.
        SourceTileSpec a = tiles[i];
        a.selected = m_specs[i].selected;
        sameButSelection = a == m_specs[i];
    }
    m_specs = std::move(tiles);
    m_compact = compact;
    m_made = true;
    if (sameButSelection) {
        // This updates the check mark only: the spec inside the tile keeps the flag it was made
        // with, so isChecked() is the one to read.
        for (std::size_t i = 0; i < m_specs.size(); ++i)
            m_tileWidgets[i]->setChecked(m_specs[i].selected);
        return;
    }
    // Read before the tiles are hidden, because hiding the focused tile moves the focus away.
    const bool hadFocus = m_strip->isAncestorOf(QApplication::focusWidget());
    for (SourceTile* tile : m_tileWidgets) {
        tile->hide();
        // A click on one of these tiles can lead here through the callback, so the sender must
        // outlive its own signal.
        tile->deleteLater();
    }
    m_tileWidgets.clear();
    for (std::size_t i = 0; i < m_specs.size(); ++i) {
        auto* tile = new SourceTile(m_specs[i], m_compact, m_strip);
        connect(tile, &QAbstractButton::clicked, this, [this, tile] {
            if (m_onTap)
                m_onTap(tile->spec());
        });
        m_line->insertWidget(static_cast<int>(i), tile);
        // Shown now rather than by the layout later, so the reading order finds it.
        tile->show();
        m_tileWidgets.push_back(tile);
    }
    // The focus goes to the selected tile, which need not be the one that had it.
    if (hadFocus) {
        for (SourceTile* tile : m_tileWidgets)
            if (tile->isChecked())
                tile->setFocus();
    }
    // Needed only after a remake, since the selection does not change a tile's width.
    fitHeight();
}

QSize SourceTilesRow::sizeHint() const
{
    return {m_strip->sizeHint().width(), height()};
}

QSize SourceTilesRow::minimumSizeHint() const
{
    // A minimum width of 0 lets the row shrink and scroll instead of forcing the bar wider.
    return {0, height()};
}

// With a strip of 500 in a viewport of 400 and a scrollbar 12 high, the row becomes 48 + 12 = 60;
// once the strip fits it returns to 48.
void SourceTilesRow::fitHeight()
{
    // Room for the scrollbar only while the tiles overflow.
    const bool overflow = m_strip->sizeHint().width() > viewport()->width() && width() > 0;
    const int scrollbar = overflow ? horizontalScrollBar()->sizeHint().height() : 0;
    const int height = 48 + scrollbar;
    // Setting the height causes another resize event, which calls this again; the check ends that
    // round.
    if (this->height() != height || minimumHeight() != height)
        setFixedHeight(height);
}

void SourceTilesRow::resizeEvent(QResizeEvent* event)
{
    ui::SideScrollArea::resizeEvent(event);
    fitHeight();
}

} // namespace fc::screens
