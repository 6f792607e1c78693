/*
 * Paints a field that shows a folder path, and builds the expandable rows from which a folder is
 * picked. The tree keeps the folders, the chosen id and the set of expanded ids; fill() turns
 * these into row widgets, and toggle() changes the set and calls fill() again, so rows are
 * replaced rather than edited. A click on a row hands its folder id, or nullopt for the root row,
 * to the pick callback; the tree does not move its own check mark. The field has no link to the
 * tree: its path and open state are set from outside.
 */
#include "screens/import/import_folder_tree.h"

#include "l10n/import_texts.h"
#include "screens/import/import_rules.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/retire_widget.h"
#include "ui/theme/color_tokens.h"
#include "util/library/folder_tree.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace fc::screens {

using l10n::ImportTexts;

namespace {
constexpr int kFieldHeight = 56;
constexpr int kRowHeight = 48;
constexpr int kIndent = 16;
// Kept free in front of the glyph even on rows without an expand button, so that names at the same
// depth line up.
constexpr int kExpandSlot = 48;
} // namespace

// ---- the folder field ----

ImportFolderField::ImportFolderField(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("importFolderField"));
    setAccessibleName(ImportTexts::folder());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ImportFolderField::setPath(const QString& path)
{
    m_path = path;
    // Painting may cut the path, so the full text also goes to the tooltip and to screen readers.
    setAccessibleDescription(path);
    setToolTip(path);
    update();
}

void ImportFolderField::setOpen(bool open)
{
    m_open = open;
    update();
}

QSize ImportFolderField::sizeHint() const { return {240, kFieldHeight}; }

void ImportFolderField::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = m_open || hasFocus();
    // The top inset of 7 is half of the label's 14 pixel band, so the outline runs through the
    // middle of the label. At the height of 56 the box spans y 7 to 55.
    const QRectF box = QRectF(rect()).adjusted(1, 7, -1, -1);
    painter.setPen(QPen(QColor::fromRgba(lit ? theme.colors.primary : theme.colors.outline), lit ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 4, 4);
    // The label sits on the outline, over a gap in it.
    QFont small = theme.text.bodySmall.font();
    painter.setFont(small);
    const QString label = ImportTexts::folder();
    // The 8 extra pixels give 4 on each side: the gap starts at x = 12 and the text at x = 16.
    const int labelWidth = QFontMetrics(small).horizontalAdvance(label) + 8;
    // Has to come after the outline, whose line it covers, and before the label text. The colour
    // must match the surface behind the field, or the gap shows as a patch.
    painter.fillRect(QRectF(12, 0, labelWidth, 14), QColor::fromRgba(theme.colors.surfaceContainerLow));
    painter.setPen(QColor::fromRgba(lit ? theme.colors.primary : theme.colors.onSurfaceVariant));
    painter.drawText(QRectF(16, 0, labelWidth, 14), Qt::AlignLeft | Qt::AlignVCenter, label);

    const QRectF icon(box.left() + 12, box.center().y() - 12, 24, 24);
    ui::paintIcon(painter, icon, ui::icons::kFolder, 22, theme.colors.onSurfaceVariant);
    const QRectF arrow(box.right() - 36, box.center().y() - 12, 24, 24);
    ui::paintIcon(painter, arrow, m_open ? ui::icons::kArrowDropUp : ui::icons::kArrowDropDown, 24, theme.colors.onSurfaceVariant);
    const QFont body = theme.text.bodyLarge.font();
    painter.setFont(body);
    painter.setPen(QColor::fromRgba(theme.colors.onSurface));
    // Leaves 12 pixels after the folder glyph and 8 before the arrow. In a field 240 wide the
    // glyph ends at 37 and the arrow starts at 203, so the text gets 203 - 37 - 20 = 146 pixels.
    const QRectF text(icon.right() + 12, box.top(), arrow.left() - icon.right() - 20, box.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     ui::elidedLine(QFontMetrics(body), m_path, int(text.width())));
}

// ---- a row of the tree ----

ImportTreeRow::ImportTreeRow(const QString& label, char16_t glyph, int depth, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_glyph(glyph)
    , m_depth(depth)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("importTreeRow"));
    setAccessibleName(label);
    // The checked state tells accessibility tools which row is chosen. Painting reads m_selected
    // instead, which stays as constructed, so a click by itself does not change the row's look.
    setCheckable(true);
    setChecked(selected);
    setToolTip(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QAbstractButton* ImportTreeRow::addExpandButton(bool expanded)
{
    auto* button = new ui::GlyphButton(expanded ? ui::icons::kExpandMore : ui::icons::kChevronRight,
                                       expanded ? ImportTexts::collapse() : ImportTexts::expand(), ui::GlyphButtonLook::row(), this);
    button->setObjectName(QStringLiteral("importTreeExpand"));
    button->setAccessibleName((expanded ? ImportTexts::collapse() : ImportTexts::expand()) + QLatin1Char(' ') + m_label);
    m_expand = button;
    // Places the button at once, as a row that already has its size may get no further resize
    // event. The handler ignores its argument, so null will do here.
    resizeEvent(nullptr);
    return button;
}

QSize ImportTreeRow::sizeHint() const { return {240, kRowHeight}; }

void ImportTreeRow::resizeEvent(QResizeEvent*)
{
    // At depth 2 the button covers x 32 to 80, and paintEvent starts the glyph at 80. Both use the
    // same indent and slot, so change them together.
    if (m_expand)
        m_expand->setGeometry(m_depth * kIndent, (height() - kExpandSlot) / 2, kExpandSlot, kExpandSlot);
}

void ImportTreeRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected || underMouse() || hasFocus()) {
        // The chosen row keeps its solid fill under the pointer or with focus; the faint tint is
        // for the other rows.
        const QColor fill = m_selected ? QColor::fromRgba(theme.colors.secondaryContainer) : ui::fadedColor(theme.colors.onSurface, 0.08);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
        painter.fillPath(shape, fill);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 2, -3, -2), 8, 8);
    }
    const quint32 ink = m_selected ? theme.colors.onSecondaryContainer : theme.colors.onSurface;
    // For depth 1 in a row 240 wide: the glyph starts at 16 + 48 = 64 and the text at 100. A
    // chosen row reserves 40 at the right, so its text ends at 200 and the check mark starts at
    // 204.
    double x = m_depth * kIndent + kExpandSlot;
    ui::paintIcon(painter, QRectF(x, (height() - 24) / 2.0, 24, 24), m_glyph, 22, theme.colors.onSurfaceVariant);
    x += 24 + 12;
    const double checkWidth = m_selected ? 40 : 12;
    QFont font = theme.text.bodyLarge.font();
    // Set before the font is measured below, because bold text is wider and would otherwise be cut
    // too late.
    font.setBold(m_selected);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(ink));
    const QRectF text(x, 0, width() - x - checkWidth, height());
    // A deep row in a narrow tree can have no room left: depth 10 at width 240 gives 240 - 244 -
    // 12 = -16, which is raised to 0.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     ui::elidedLine(QFontMetrics(font), m_label, int(std::max(0.0, text.width()))));
    if (m_selected)
        ui::paintIcon(painter, QRectF(width() - 36, (height() - 24) / 2.0, 24, 24), ui::icons::kCheck, 22, theme.colors.primary);
}

// ---- the tree ----

ImportFolderTree::ImportFolderTree(protocol::PtrList<protocol::Folder> folders, std::optional<std::string> chosen, Pick pick,
                                   QWidget* parent)
    : QScrollArea(parent)
    , m_folders(std::move(folders))
    , m_chosen(std::move(chosen))
    , m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("importFolderTree"));
    setAccessibleName(ImportTexts::folder());
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the rows take the focus; the area itself is not a stop of its own.
    setFocusPolicy(Qt::NoFocus);
    // The rows lie on the sheet's own surface.
    viewport()->setAutoFillBackground(false);
    m_body = new QWidget(this);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(0);
    setWidget(m_body);
    m_body->setAutoFillBackground(false); // setWidget turns it on
    // Must come before fill(), which reads m_expanded to decide which rows exist. Opening the
    // ancestors puts the chosen row among them.
    m_expanded = FolderTree(m_folders, OrphanFolders::onTop).withAncestors(m_chosen);
    fill();
}

QList<ImportTreeRow*> ImportFolderTree::rows() const
{
    // The children of m_body are the only record of the rows, and fill() uses it to find the ones
    // to retire. A row must therefore be a direct child of m_body.
    return m_body->findChildren<ImportTreeRow*>(Qt::FindDirectChildrenOnly);
}

QSize ImportFolderTree::sizeHint() const
{
    // The tree is as tall as its rows until the cap, then it scrolls. Three rows ask for 3 * 48 +
    // 8 = 152; five ask for 248, which a window 600 high cuts to 180.
    const int content = m_body->sizeHint().height();
    const int cap = window() ? importTreeHeight(window()->height()) : 320;
    return {QScrollArea::sizeHint().width(), std::min(content, cap)};
}

void ImportFolderTree::fill()
{
    // An expand button rebuilds the rows from inside its own click.
    for (ImportTreeRow* old : rows())
        ui::retireWidget(old);
    // These pointers belong to the rows just retired; a folder that no longer gets a button must
    // not keep its old entry.
    m_expandButtons.clear();

    // The root row stands for the top level, so it is the chosen one exactly when no folder id is
    // set.
    auto* root = new ImportTreeRow(ImportTexts::library(), ui::icons::kHome, 0, !m_chosen, m_body);
    connect(root, &QAbstractButton::clicked, this, [this] { m_pick(std::nullopt); });
    m_column->addWidget(root);
    const FolderTree tree(m_folders, OrphanFolders::onTop);
    const auto isOpen = [this](const std::string& id) { return m_expanded.contains(id); };
    for (const FolderTreeRow& entry : tree.rows(isOpen, 1)) {
        // A copy, because the click handlers below capture it and run long after the tree and its
        // entries have gone.
        const std::string id = entry.folder->id();
        auto* row = new ImportTreeRow(QString::fromStdString(entry.folder->name()), ui::icons::kFolder, entry.depth,
                                      m_chosen == id, m_body);
        // The callback may retire this whole tree while the click is still running, so nothing is
        // done after it.
        connect(row, &QAbstractButton::clicked, this, [this, id] { m_pick(id); });
        if (entry.hasChildren) {
            QAbstractButton* expand = row->addExpandButton(m_expanded.contains(id));
            connect(expand, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
            m_expandButtons[id] = expand;
        }
        m_column->addWidget(row);
    }
    // The size hint depends on the number of rows, so the surrounding layout has to ask for it
    // again.
    updateGeometry();
}

void ImportFolderTree::toggle(const std::string& folderId)
{
    // erase() returns how many ids it removed: 0 means that the folder was closed, so it is opened
    // now.
    if (!m_expanded.erase(folderId))
        m_expanded.insert(folderId);
    fill();
    // The new button of that folder takes the focus its old one had.
    if (const auto button = m_expandButtons.find(folderId); button != m_expandButtons.end())
        button->second->setFocus(Qt::OtherFocusReason);
}

} // namespace fc::screens
