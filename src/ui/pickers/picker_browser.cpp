#include "ui/pickers/picker_browser.h"

#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/layout/side_scroll_area.h"
#include "ui/theme/color_tokens.h"

#include "l10n/app_localizations.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/side_scroll_area.h"
#include "ui/library/recent_folders_strip.h"
#include "ui/pickers/picker_list.h"
#include "ui/theme/brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {

// A crumb's name is never wider than this; a longer one is cut with an ellipsis.
constexpr int kCrumbMaxText = 320;

QString lowerName(const protocol::Folder& folder) { return QString::fromStdString(folder.name()).toLower(); }

} // namespace

PickerBrowser::PickerBrowser(const LibrarySourcePickerInputs& inputs, const LibrarySourcePickerConfig& config,
                             Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_config(config)
    , m_actions(std::move(actions))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto* loading = new QWidget(m_stack);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* progress = new QProgressBar(loading);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    progress->setAccessibleName(L::pickerLoading());
    progress->setObjectName(QStringLiteral("pickerLoading"));
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(progress, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    m_stack->addWidget(loading);

    m_content = new QWidget(m_stack);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* crumbScroll = new SideScrollArea(m_content);
    crumbScroll->setFrameShape(QFrame::NoFrame);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // scrolls by wheel and keys; keeps the place shown in view
    crumbScroll->setWidgetResizable(true);
    crumbScroll->setFixedHeight(40);
    crumbScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    crumbScroll->viewport()->setAutoFillBackground(false);
    m_crumbs = new QWidget;
    m_crumbs->setAutoFillBackground(false);
    m_crumbs->setObjectName(QStringLiteral("pickerBreadcrumb"));
    m_crumbs->setAccessibleName(L::pickerBreadcrumbLabel());
    m_crumbRow = new QHBoxLayout(m_crumbs);
    m_crumbRow->setContentsMargins(0, 0, 0, 0);
    m_crumbRow->setSpacing(2);
    crumbScroll->setWidget(m_crumbs);
    column->addWidget(crumbScroll);

    m_crumbScroll = crumbScroll;
    m_recent = new RecentFoldersStrip(m_inputs.recentFolders, {}, m_content);
    column->addWidget(m_recent);

    m_list = new PickerListView(m_content);
    m_list->setObjectName(QStringLiteral("pickerList"));
    m_list->setAccessibleName(L::pickerModeLibrary());
    connect(m_list, &PickerListView::chosen, this, [this](int row) {
        const PickerEntry* entry = m_list->pickerModel()->entry(row);
        if (!entry)
            return;
        // Copies: every action below may redraw the list or close the sheet.
        if (entry->kind == PickerEntryKind::folderCta && m_actions.pickFolder) {
            const std::optional<std::string> scope = m_scope;
            const QString name = m_scopeName;
            m_actions.pickFolder(scope, name);
        } else if (entry->kind == PickerEntryKind::folder && entry->folderId && m_actions.openFolder) {
            const std::string id = *entry->folderId;
            m_actions.openFolder(id);
        } else if (entry->kind == PickerEntryKind::song && entry->track && m_actions.pickTrack) {
            const protocol::Ptr<protocol::Track> track = entry->track;
            m_actions.pickTrack(track);
        }
    });
    column->addWidget(m_list, 1);
    m_stack->addWidget(m_content);

    connect(&m_inputs.library, &StateHolder::changed, this, &PickerBrowser::redraw);
    connect(&m_inputs.connection, &StateHolder::changed, this, &PickerBrowser::redraw);
}

void PickerBrowser::browse(std::optional<std::string> scope, QString filter)
{
    m_scope = std::move(scope);
    m_filter = std::move(filter);
    redraw();
    m_list->scrollToTop();
}

void PickerBrowser::rebuildBreadcrumb(const std::vector<PickerCrumb>& crumbs)
{
    const AppTheme& theme = themeOf(this);
    // One style sheet on the row for every crumb: parsing one per crumb would cost a frame on a deep path.
    const QString sheet = QStringLiteral("QPushButton#pickerCrumb { color: %1; background: transparent; border: none; border-radius: 16px; "
                                         "padding: 6px 8px; min-height: 20px; }"
                                         "QPushButton#pickerCrumb:hover, QPushButton#pickerCrumb:focus { background: %2; }"
                                         "QLabel#pickerCrumbChevron { color: %1; }"
                                         "QLabel#pickerCrumbHere { color: %3; padding: 0 8px; }")
                              .arg(pickerCss(theme.colors.onSurfaceVariant), pickerCss(withOpacity(theme.colors.onSurface, 0.08)),
                                   pickerCss(theme.colors.onSurface));
    if (m_crumbs->styleSheet() != sheet)
        m_crumbs->setStyleSheet(sheet);

    // The crumbs' widgets are kept and reused: making and styling new ones at every redraw would
    // cost a frame on a deep path.
    m_crumbIds.clear();
    for (const PickerCrumb& crumb : crumbs)
        m_crumbIds.push_back(crumb.id);
    const std::size_t tappable = crumbs.empty() ? 0 : crumbs.size() - 1;
    while (m_crumbButtons.size() < tappable) {
        const std::size_t index = m_crumbButtons.size();
        auto* button = new QPushButton(m_crumbs);
        QFont font = theme.text.labelLarge.font();
        font.setWeight(QFont::DemiBold);
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(QStringLiteral("pickerCrumb"));
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (index < m_crumbIds.size() && m_actions.openCrumb) {
                const std::optional<std::string> id = m_crumbIds[index];
                m_actions.openCrumb(id);
            }
        });
        m_crumbButtons.push_back(button);
        auto* chevron = new QLabel(QString(QChar(ui::icons::kChevronRight)), m_crumbs);
        QFont iconFont(QStringLiteral("Material Icons"));
        iconFont.setPixelSize(16);
        chevron->setFont(iconFont);
        chevron->setObjectName(QStringLiteral("pickerCrumbChevron"));
        m_crumbChevrons.push_back(chevron);
    }
    if (!m_crumbHere) {
        m_crumbHere = new QLabel(m_crumbs);
        m_crumbHere->setTextFormat(Qt::PlainText);
        QFont font = theme.text.labelLarge.font();
        font.setBold(true);
        m_crumbHere->setFont(font);
        m_crumbHere->setObjectName(QStringLiteral("pickerCrumbHere"));
        m_crumbScroll->keepInView(m_crumbHere);
    }
    while (QLayoutItem* item = m_crumbRow->takeAt(0))
        delete item; // the widgets stay; only their places are laid out again
    for (std::size_t i = 0; i < m_crumbButtons.size(); ++i) {
        const bool shown = i < tappable;
        m_crumbButtons[i]->setVisible(shown);
        m_crumbChevrons[i]->setVisible(shown);
        if (!shown)
            continue;
        // A name is shown to the letter and cut to the crumb's room, as the library's crumbs are.
        m_crumbButtons[i]->setText(plainButtonText(elidedLine(m_crumbButtons[i]->fontMetrics(), crumbs[i].name, kCrumbMaxText)));
        m_crumbButtons[i]->setAccessibleName(crumbs[i].name);
        m_crumbRow->addWidget(m_crumbButtons[i]);
        m_crumbRow->addWidget(m_crumbChevrons[i]);
    }
    // The place shown: bold and not tappable.
    m_crumbHere->setText(crumbs.empty() ? QString() : elidedLine(m_crumbHere->fontMetrics(), crumbs.back().name, kCrumbMaxText));
    m_crumbRow->addWidget(m_crumbHere);
    m_crumbRow->addStretch(1);
}

void PickerBrowser::redraw()
{
    const protocol::Ptr<protocol::Library> library = m_inputs.library.value();
    if (!library) {
        m_stack->setCurrentIndex(0);
        m_list->pickerModel()->setEntries({});
        return;
    }
    m_stack->setCurrentWidget(m_content);
    const LibrarySourcePickerConfig& config = m_config;

    std::unordered_set<std::string> excluded;
    if (config.excludeFolderId)
        excluded = subtreeIds(*library, *config.excludeFolderId);

    rebuildBreadcrumb(pickerBreadcrumb(*library, m_scope));

    std::vector<const protocol::Folder*> children;
    for (const auto& folder : library->folders()) {
        if (folder->parentId() != m_scope || excluded.contains(folder->id()))
            continue;
        if (!m_filter.isEmpty() && !lowerName(*folder).contains(m_filter))
            continue;
        children.push_back(folder.get());
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const protocol::Folder* a, const protocol::Folder* b) { return lowerName(*a) < lowerName(*b); });
    const protocol::PtrList<protocol::Track> songs =
        config.allowTracks ? pickerTracksAt(*library, m_scope, m_filter, config.uploadsOnly) : protocol::PtrList<protocol::Track>{};

    m_scopeName = L::pickerLibraryName();
    if (m_scope) {
        m_scopeName.clear();
        for (const auto& folder : library->folders())
            if (folder->id() == *m_scope)
                m_scopeName = QString::fromStdString(folder->name());
    }
    // One pass over the songs for this redraw; the scope and every folder row drawn count from it.
    const auto counter = std::make_shared<const FolderSongCounter>(library, config.countUploadsOnly);
    const int scopeCount = counter->count(m_scope);

    const auto& user = m_inputs.connection.value().user();
    RecentFoldersStripConfig strip;
    if (user && !user->id().empty())
        strip.ownerId = user->id();
    strip.folders = library->folders();
    strip.onOpen = [this](const std::string& id) {
        if (m_actions.openFolder)
            m_actions.openFolder(id);
    };
    strip.currentFolderId = m_scope;
    strip.excludedFolderIds = excluded;
    m_recent->setConfig(std::move(strip));

    std::vector<PickerEntry> entries;
    entries.reserve(children.size() + songs.size() + 4);
    if (m_scope || (scopeCount > 0 && config.allowLibraryRoot)) {
        PickerEntry cta;
        cta.kind = PickerEntryKind::folderCta;
        cta.title = config.folderCtaLabel ? config.folderCtaLabel(m_scopeName) : defaultFolderCta(m_scopeName);
        cta.icon = config.allowTracks ? ui::icons::kShuffle : ui::icons::kFolderOpen;
        if (config.allowTracks) {
            if (scopeCount < 1)
                cta.subtitle = config.countUploadsOnly ? L::pickerNoUploadedSongsHere() : L::pickerNoSongsHere();
            else
                cta.subtitle = L::pickerAvailable(scopeCount);
        }
        cta.folderId = m_scope;
        entries.push_back(std::move(cta));
    }
    if (children.empty() && songs.empty()) {
        PickerEntry hint;
        hint.kind = PickerEntryKind::emptyHint;
        hint.title = m_filter.isEmpty() ? L::pickerNothingHere() : L::pickerNothingMatches(m_filter);
        entries.push_back(std::move(hint));
    }
    if (!children.empty()) {
        PickerEntry header;
        header.kind = PickerEntryKind::sectionHeader;
        header.title = L::pickerFoldersHeader();
        entries.push_back(std::move(header));
        for (const protocol::Folder* folder : children) {
            PickerEntry row;
            row.kind = PickerEntryKind::folder;
            row.title = QString::fromStdString(folder->name());
            row.icon = ui::icons::kFolder;
            row.folderId = folder->id();
            if (config.allowTracks) {
                // Counted only when the row is drawn.
                row.lazySubtitle = [counter, id = folder->id()] { return L::pickerSongCount(counter->count(id)); };
            }
            entries.push_back(std::move(row));
        }
    }
    if (!songs.empty()) {
        PickerEntry header;
        header.kind = PickerEntryKind::sectionHeader;
        header.title = L::pickerSongsHeader();
        entries.push_back(std::move(header));
        for (const auto& track : songs) {
            PickerEntry row;
            row.kind = PickerEntryKind::song;
            row.title = QString::fromStdString(track->title());
            row.subtitle = QString::fromStdString(track->artist().value_or(std::string()));
            row.icon = trackSourceGlyph(*track);
            const TrackSourceVisual& visual = trackSourceVisual(*track);
            if (visual.icon != TrackSourceIcon::upload)
                row.iconColor = visual.argb;
            row.track = track;
            entries.push_back(std::move(row));
        }
    }
    m_list->pickerModel()->setEntries(std::move(entries));
}

} // namespace fc::ui
