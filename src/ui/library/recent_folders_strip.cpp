/*
 * Turns the recent-folder list and the strip's configuration into a row of tappable chips. A
 * change of the list and a new configuration both end in the same rebuild, which filters the
 * entries, sets margins and visibility, and touches the chip widgets only when their contents
 * differ from those last shown. A tap goes out through the configuration's callback, and the
 * recent list is only read.
 */
#include "ui/library/recent_folders_strip.h"

#include "ui/layout/side_scroll_area.h"
#include "l10n/app_localizations.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/app_pill.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/side_scroll_area.h"
#include "util/library/library_tree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {
constexpr int kChipChrome = 48; // icon, gap and the pill's padding
} // namespace

// Looks up the id of each entry that passes the filter in an index of the folders, so ids without
// a folder drop out. An id listed twice comes out twice. The pointers are borrowed from what
// config.folders holds: read them while that list lives.
std::vector<const protocol::Folder*> recentFoldersToShow(const std::vector<RecentFolder>& recent,
                                                         const RecentFoldersStripConfig& config)
{
    std::vector<const protocol::Folder*> shown;
    if (!config.ownerId || recent.empty())
        return shown;
    const FoldersById index = foldersById(config.folders);
    for (const RecentFolder& entry : recent) {
        // An empty currentFolderId compares unequal to every id, so it drops nothing. With owner A
        // and current folder f2, the entries (A, f1), (A, f2), (B, f3) leave just f1, if it is not
        // excluded.
        if (entry.ownerId != *config.ownerId || entry.folderId == config.currentFolderId
            || config.excludedFolderIds.contains(entry.folderId))
            continue;
        const auto found = index.find(entry.folderId);
        if (found != index.end())
            shown.push_back(found->second);
    }
    return shown;
}

// Keeps a reference to `recent`, which must outlive the strip. The icon and scroll area are made
// once; later changes replace only the chips in m_chipRow.
RecentFoldersStrip::RecentFoldersStrip(const RecentFoldersNotifier& recent, RecentFoldersStripConfig config, QWidget* parent)
    : QWidget(parent)
    , m_recent(recent)
    , m_config(std::move(config))
{
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    auto* icon = new QLabel(QString(QChar(ui::icons::kHistory)), this);
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(16);
    icon->setFont(iconFont);
    icon->setFixedSize(16, 16);
    icon->setAccessibleName(L::recentFoldersLabel());
    icon->setObjectName(QStringLiteral("recentFoldersIcon"));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(themeOf(this).colors.onSurfaceVariant).name(QColor::HexArgb)));
    row->addWidget(icon);

    auto* scroll = new SideScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // one line of chips; the wheel scrolls it
    scroll->setFixedHeight(kMinTapTarget);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the chips' widget fill the viewport when the chips are few; when they need more width
    // it grows past the viewport and scrolls.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    m_chips = new QWidget;
    m_chips->setAutoFillBackground(false);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    scroll->setWidget(m_chips);
    scroll->viewport()->setAutoFillBackground(false);
    row->addWidget(scroll, 1);

    connect(&m_recent, &StateHolder::changed, this, &RecentFoldersStrip::rebuild);
    // Shows the list as it stands now, since the signal reports later changes only. It needs the
    // layout and m_chipRow, so it comes last.
    rebuild();
}

void RecentFoldersStrip::setConfig(RecentFoldersStripConfig config)
{
    m_config = std::move(config);
    rebuild();
}

void RecentFoldersStrip::rebuild()
{
    // Margins and visibility are set before the comparison of chips below, so they follow a new
    // configuration even when the chips stay.
    layout()->setContentsMargins(m_config.margins);
    const std::vector<const protocol::Folder*> shown = recentFoldersToShow(m_recent.value(), m_config);
    setVisible(!shown.empty());
    // The tooltips name the folders' places; with no chip the whole library is not indexed.
    const FoldersById index = shown.empty() ? FoldersById() : foldersById(m_config.folders);
    std::vector<Chip> chips;
    chips.reserve(shown.size());
    for (const protocol::Folder* folder : shown)
        chips.push_back({folder->id(), QString::fromStdString(folder->name()), tooltipFor(*folder, index)});
    // The owner hands new folders at every redraw; the chips are made again only when what they show
    // changed, as making and styling them costs more than the rest of a redraw.
    if (chips == m_shownChips)
        return;
    m_shownChips = chips;
    // takeAt gives up ownership of the item, and deleting the item does not delete its widget, so
    // both are released. The widget goes later because its own tap may have led here through
    // onOpen. The trailing stretch is an item without a widget.
    while (QLayoutItem* item = m_chipRow->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (chips.empty())
        return;
    for (const Chip& shownChip : chips) {
        AppEditableChipConfig chip;
        chip.label = shownChip.name;
        chip.icon = ui::icons::kFolder;
        chip.iconSize = 16;
        chip.tooltip = shownChip.tooltip;
        // Leaves 132 - 48 = 84 pixels for the name.
        chip.maxLabelWidth = kChipMaxWidth - kChipChrome; // the chip, icon and padding included, stays within 132
        // The callback is read from m_config at the tap, not captured, so chips kept across
        // setConfig still call the newest one. The id is a copy, independent of the folder object.
        chip.onTap = [this, id = shownChip.id] {
            if (m_config.onOpen)
                m_config.onOpen(id);
        };
        auto* widget = new AppEditableChip(std::move(chip), m_chips);
        widget->setObjectName(QStringLiteral("recentFolderChip"));
        // Each chip keeps its width: the line scrolls rather than squeezing names out of sight.
        widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_chipRow->addWidget(widget);
    }
    // Takes up the spare width so the chips stay together at the start of the line. The loop above
    // removed the previous stretch too.
    m_chipRow->addStretch(1);
}

} // namespace fc::ui
