/*
 * Holds the rows of one list, paints them and turns clicks, keys and wheel movement into choices
 * or scrolling. Entries go in through setEntries, which resets the model; the delegate then sees
 * them only through data roles, so painting and measuring never touch an entry directly. Clicks
 * and keys both end in choose, which reports a row number through the chosen signal, and the
 * model's selectable flag decides which rows may be chosen. Second lines that cost work are
 * computed on first read and kept per row until the next setEntries.
 */
#include "ui/pickers/picker_list.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/brand.h"
#include "ui/theme/color_tokens.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

namespace fc::ui {

namespace {

constexpr int kRowHeight = 56;
constexpr int kTwoLineCtaHeight = 76;
constexpr int kOneLineCtaHeight = 64;
constexpr int kHeaderHeight = 36;
constexpr int kHintHeight = 160;
constexpr int kTile = 36;

// fromRgba keeps the alpha byte, which the translucent hover and focus fill needs; QColor's plain
// constructor from an integer would make every colour opaque.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

} // namespace

// ---- model ----

void PickerListModel::setEntries(std::vector<PickerEntry> entries)
{
    // The entries and their subtitle slots are both indexed by row, so they change together inside
    // the reset, before a view can read a row again. Pointers from entry() and the old cached
    // subtitles do not outlive this call.
    beginResetModel();
    m_entries = std::move(entries);
    m_subtitles.assign(m_entries.size(), std::nullopt);
    m_resolved = 0;
    endResetModel();
}

const PickerEntry* PickerListModel::entry(int row) const
{
    // Any row outside the list, including the -1 of an invalid index, gives null, and data() and
    // flags() rely on that as their range check.
    return row >= 0 && row < int(m_entries.size()) ? &m_entries[std::size_t(row)] : nullptr;
}

int PickerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QString PickerListModel::subtitleOf(int row) const
{
    // There is no range check here: callers must pass a valid row, as data() does after its
    // entry() test.
    const PickerEntry& e = m_entries[std::size_t(row)];
    if (!e.lazySubtitle)
        return e.subtitle;
    // The function behind a lazy subtitle must not call setEntries, because the references to the
    // entry and to its slot are still in use while it runs.
    auto& cached = m_subtitles[std::size_t(row)];
    // An unset slot means not asked yet. An empty answer is stored like any other, so a folder
    // with nothing to say is not counted again at each repaint.
    if (!cached) {
        cached = e.lazySubtitle();
        ++m_resolved;
    }
    return *cached;
}

QVariant PickerListModel::data(const QModelIndex& index, int role) const
{
    const PickerEntry* e = entry(index.row());
    if (!e || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return e->title;
    // Reading the accessible text works out a lazy subtitle just as painting does. A title "Waltz"
    // with the second line "12 songs" reads "Waltz, 12 songs".
    case Qt::AccessibleTextRole: {
        const QString second = subtitleOf(index.row());
        return second.isEmpty() ? e->title : e->title + QStringLiteral(", ") + second;
    }
    case Qt::ToolTipRole:
        return e->kind == PickerEntryKind::sectionHeader || e->kind == PickerEntryKind::emptyHint ? QVariant() : QVariant(e->title);
    case KindRole:
        return int(e->kind);
    case SubtitleRole:
        return subtitleOf(index.row());
    case IconRole:
        return int(e->icon);
    case IconColorRole:
        // An invalid value stands for no colour of its own; the delegate tests isValid and falls
        // back to the muted colour.
        return e->iconColor ? QVariant(*e->iconColor) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags PickerListModel::flags(const QModelIndex& index) const
{
    const PickerEntry* e = entry(index.row());
    if (!e)
        return Qt::NoItemFlags;
    // Without the selectable flag, choose, focusFirstChoice and the key handler all pass these
    // rows by.
    if (e->kind == PickerEntryKind::sectionHeader || e->kind == PickerEntryKind::emptyHint)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- delegate ----

QSize PickerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = PickerEntryKind(index.data(PickerListModel::KindRole).toInt());
    // The view may measure before it has given the option a width, so 300 stands in until then.
    const int width = option.rect.width() > 0 ? option.rect.width() : 300;
    switch (kind) {
    case PickerEntryKind::sectionHeader:
        return {width, kHeaderHeight};
    case PickerEntryKind::emptyHint:
        return {width, kHintHeight};
    case PickerEntryKind::folderCta:
        // The count line is known up front for the pick-this-folder row (one count per redraw).
        return {width, index.data(PickerListModel::SubtitleRole).toString().isEmpty() ? kOneLineCtaHeight : kTwoLineCtaHeight};
    // The subtitle is not read for these rows, so measuring a long list does not set off its lazy
    // counts.
    default:
        return {width, kRowHeight};
    }
}

void PickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme& theme = themeOf(option.widget);
    const auto kind = PickerEntryKind(index.data(PickerListModel::KindRole).toInt());
    const QString title = index.data(Qt::DisplayRole).toString();
    const QRect r = option.rect;
    // Every way out of this method needs its matching restore, since the painter goes on to the
    // next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const quint32 muted = theme.colors.onSurfaceVariant;

    if (kind == PickerEntryKind::sectionHeader) {
        QFont font = theme.text.labelSmall.font();
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        painter->setFont(font);
        painter->setPen(argb(muted));
        // The 12 pixels taken off the top push the text down: in a 36 pixel row it is centred at
        // 24, nearer the rows it introduces than those above.
        painter->drawText(r.adjusted(4, 12, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, title.toUpper());
        painter->restore();
        return;
    }
    if (kind == PickerEntryKind::emptyHint) {
        painter->setFont(theme.text.bodyMedium.font());
        painter->setPen(argb(muted));
        painter->drawText(r.adjusted(32, 16, -32, -16), Qt::AlignCenter | Qt::TextWordWrap, title);
        painter->restore();
        return;
    }

    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
    // For a folder row this read is what runs its count, the first time it comes into view.
    const QString subtitle = index.data(PickerListModel::SubtitleRole).toString();
    const char16_t icon = char16_t(index.data(PickerListModel::IconRole).toInt());
    const QVariant iconColor = index.data(PickerListModel::IconColorRole);
    const quint32 glyphColor = iconColor.isValid() ? iconColor.toUInt() : muted;

    // The inset of 3 above and below leaves a 6 pixel gap between neighbouring backgrounds.
    QRectF body = QRectF(r).adjusted(0, 3, 0, -3);
    if (kind == PickerEntryKind::folderCta) {
        QPainterPath tile;
        tile.addRoundedRect(body, 12, 12);
        painter->fillPath(tile, argb(theme.colors.surfaceContainerHighest));
    }
    if (hovered || focused) {
        QPainterPath highlight;
        highlight.addRoundedRect(body, 12, 12);
        // Focus wins when a row is both hovered and focused.
        painter->fillPath(highlight, argb(withOpacity(theme.colors.onSurface, focused ? 0.12 : 0.06)));
    }

    const double left = body.left() + (kind == PickerEntryKind::folderCta ? 12 : 4);
    double textLeft;
    if (kind == PickerEntryKind::folderCta) {
        const QRectF circle(left, body.center().y() - 20, 40, 40);
        painter->setPen(Qt::NoPen);
        painter->setBrush(argb(theme.colors.primaryContainer));
        painter->drawEllipse(circle);
        paintIcon(*painter, circle, icon, 22, theme.colors.onPrimaryContainer);
        textLeft = circle.right() + 12;
    } else {
        // In a 56 pixel row starting at 0 the body runs from 3 to 53, so the tile spans 10 to 46.
        // Across, it spans 4 to 40 and the text starts at 52.
        const QRectF tile(left, body.center().y() - kTile / 2.0, kTile, kTile);
        QPainterPath path;
        path.addRoundedRect(tile, 8, 8);
        painter->fillPath(path, argb(theme.colors.surfaceContainerHigh));
        paintIcon(*painter, tile, icon, 18, glyphColor);
        textLeft = tile.right() + 12;
    }
    const QRectF chevron(body.right() - 28, body.center().y() - 10, 20, 20);
    paintIcon(*painter, chevron, ui::icons::kChevronRight, 20, muted);

    // For that tile in a row 300 wide, the chevron starts at 272, which leaves 264 - 52 = 212
    // pixels before the text is elided.
    const double textWidth = chevron.left() - 8 - textLeft;
    QFont titleFont = theme.text.bodyLarge.font();
    titleFont.setWeight(kind == PickerEntryKind::folderCta ? QFont::Bold : QFont::DemiBold);
    const QFontMetrics titleMetrics(titleFont);
    QFont subFont = theme.text.bodySmall.font();
    const QFontMetrics subMetrics(subFont);
    const double lineGap = 2;
    // Title and subtitle are centred as one block, so a row without a subtitle has its title alone
    // in the middle.
    const double block = titleMetrics.height() + (subtitle.isEmpty() ? 0 : lineGap + subMetrics.height());
    double y = body.center().y() - block / 2;
    painter->setFont(titleFont);
    painter->setPen(argb(theme.colors.onSurface));
    painter->drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      elidedLine(titleMetrics, title, int(textWidth)));
    if (!subtitle.isEmpty()) {
        y += titleMetrics.height() + lineGap;
        painter->setFont(subFont);
        painter->setPen(argb(muted));
        painter->drawText(QRectF(textLeft, y, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          elidedLine(subMetrics, subtitle, int(textWidth)));
    }
    painter->restore();
}

// ---- view ----

PickerListView::PickerListView(QWidget* parent)
    : QListView(parent)
    , m_model(new PickerListModel(this))
{
    // Before the model: a listening screen reader meets the list as soon as it has rows.
    installPickerListAccessibility();
    setModel(m_model);
    setItemDelegate(new PickerRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list asks for the height of its rows, so the sheet around it follows it as it fills.
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Rows act at once and never stay selected; the current index alone carries the keyboard
    // position. The model's selectable flag is separate from this mode and still marks what can be
    // chosen.
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    refreshAccessible(this);
}

void PickerListView::choose(int row)
{
    // An out-of-range row gives an invalid index, so nothing is emitted for it.
    const QModelIndex index = m_model->index(row);
    if (index.isValid() && index.flags().testFlag(Qt::ItemIsSelectable))
        emit chosen(row);
}

void PickerListView::focusFirstChoice()
{
    QModelIndex first;
    for (int row = 0; row < m_model->rowCount() && !first.isValid(); ++row)
        if (m_model->index(row).flags().testFlag(Qt::ItemIsSelectable))
            first = m_model->index(row);
    // The row becomes current once the list has the focus, so the change is told as the focus
    // moving onto it.
    setCurrentIndex({});
    setFocus(Qt::OtherFocusReason);
    if (first.isValid()) {
        setCurrentIndex(first);
        scrollTo(first);
    }
}

void PickerListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        const QModelIndex index = currentIndex();
        // On a row that cannot be chosen, or with no current row, the key goes on to QListView's
        // own handling.
        if (index.isValid() && index.flags().testFlag(Qt::ItemIsSelectable)) {
            choose(index.row());
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

// With a share callback set, the wheel movement is offered to it first and the bar moves only by
// what it returns. Qt reports a downward notch as -120, which becomes dy = 60; if the callback
// answers 20, the list scrolls 20.
void PickerListView::wheelEvent(QWheelEvent* event)
{
    if (!m_share) {
        QListView::wheelEvent(event);
        return;
    }
    // A wheel notch asks for about three lines; the pixel delta, when the device gives one, is exact.
    const double dy = event->pixelDelta().isNull() ? -event->angleDelta().y() / 120.0 * 60.0 : -double(event->pixelDelta().y());
    QScrollBar* bar = verticalScrollBar();
    // Whether the list is at its top is read before the bar moves, so the callback judges the
    // position the user sees.
    const double rest = m_share(dy, bar->value() <= bar->minimum());
    bar->setValue(bar->value() + int(std::lround(rest)));
    // Accepted even when nothing moved, so the wheel does not also scroll a parent widget.
    event->accept();
}

QString pickerCss(quint32 argb)
{
    // HexArgb puts alpha first, the order Qt style sheets read: 0x80FF0000 gives "#80ff0000".
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

char16_t trackSourceGlyph(const protocol::Track& track)
{
    switch (trackSourceVisual(track).icon) {
    case TrackSourceIcon::upload:
        return ui::icons::kAudiotrack;
    case TrackSourceIcon::youtube:
        return ui::icons::kPlayCircle;
    case TrackSourceIcon::spotify:
        return ui::icons::kGraphicEq;
    case TrackSourceIcon::appleMusic:
        return ui::icons::kMusicNote;
    }
    // Reached only by a value outside the cases above; it gets the same glyph as an upload.
    return ui::icons::kAudiotrack;
}

} // namespace fc::ui
