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

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <unordered_set>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {

// A crumb's name is never wider than this; a longer one is cut with an ellipsis.
constexpr int kCrumbMaxText = 320;

// A library this large has the view of a new value worked out on a worker (several thousand folders
// and songs).
constexpr std::size_t kViewOnWorkerFrom = 4000;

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

    // A new value of a large library is worked out on a worker, the browser showing the value it
    // shows until then: it arrives in one turn with every other view of the library, and listing
    // thousands of folders with their counts took that turn tens of milliseconds.
    connect(&m_inputs.library, &StateHolder::changed, this, [this] {
        const protocol::Ptr<protocol::Library>& library = m_inputs.library.value();
        if (library && library->folders().size() + library->tracks().size() >= kViewOnWorkerFrom)
            redrawOnWorker();
        else
            redraw();
    });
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

// What the browser shows of one library value, scope and search, worked out without widgets: on
// the window's thread for a scope or a search the user asked for, on a worker for a new value of a
// large library.
struct PickerBrowser::View {
    std::vector<PickerCrumb> crumbs;
    QString scopeName;
    std::unordered_set<std::string> excluded;
    std::vector<PickerEntry> entries;
};

namespace {

PickerBrowser::View makeView(const protocol::Ptr<protocol::Library>& library, const std::optional<std::string>& scope,
                             const QString& filter, const LibrarySourcePickerConfig& config)
{
    PickerBrowser::View view;
    if (config.excludeFolderId)
        view.excluded = subtreeIds(*library, *config.excludeFolderId);
    view.crumbs = pickerBreadcrumb(*library, scope);

    // Each name lower-cased once: lower-casing both sides of every comparison took a sort of
    // thousands of folders tens of milliseconds.
    std::vector<std::pair<QString, const protocol::Folder*>> keyed;
    for (const auto& folder : library->folders()) {
        if (folder->parentId() != scope || view.excluded.contains(folder->id()))
            continue;
        QString key = lowerName(*folder);
        if (!filter.isEmpty() && !key.contains(filter))
            continue;
        keyed.emplace_back(std::move(key), folder.get());
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const protocol::Folder*> children;
    children.reserve(keyed.size());
    for (const auto& entry : keyed)
        children.push_back(entry.second);
    const protocol::PtrList<protocol::Track> songs =
        config.allowTracks ? pickerTracksAt(*library, scope, filter, config.uploadsOnly) : protocol::PtrList<protocol::Track>{};

    view.scopeName = L::pickerLibraryName();
    if (scope) {
        view.scopeName.clear();
        for (const auto& folder : library->folders())
            if (folder->id() == *scope)
                view.scopeName = QString::fromStdString(folder->name());
    }
    // One pass over the songs for this view; the scope and every folder row drawn count from it.
    const auto counter = std::make_shared<const FolderSongCounter>(library, config.countUploadsOnly);
    const int scopeCount = counter->count(scope);

    std::vector<PickerEntry>& entries = view.entries;
    entries.reserve(children.size() + songs.size() + 4);
    if (scope || (scopeCount > 0 && config.allowLibraryRoot)) {
        PickerEntry cta;
        cta.kind = PickerEntryKind::folderCta;
        cta.title = config.folderCtaLabel ? config.folderCtaLabel(view.scopeName) : defaultFolderCta(view.scopeName);
        cta.icon = config.allowTracks ? ui::icons::kShuffle : ui::icons::kFolderOpen;
        if (config.allowTracks) {
            if (scopeCount < 1)
                cta.subtitle = config.countUploadsOnly ? L::pickerNoUploadedSongsHere() : L::pickerNoSongsHere();
            else
                cta.subtitle = L::pickerAvailable(scopeCount);
        }
        cta.folderId = scope;
        entries.push_back(std::move(cta));
    }
    if (children.empty() && songs.empty()) {
        PickerEntry hint;
        hint.kind = PickerEntryKind::emptyHint;
        hint.title = filter.isEmpty() ? L::pickerNothingHere() : L::pickerNothingMatches(filter);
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
    return view;
}

} // namespace

void PickerBrowser::redraw()
{
    ++m_views; // a view under way on the worker is of an older request
    const protocol::Ptr<protocol::Library> library = m_inputs.library.value();
    if (!library) {
        m_stack->setCurrentIndex(0);
        m_list->pickerModel()->setEntries({});
        return;
    }
    show(library, makeView(library, m_scope, m_filter, m_config));
}

void PickerBrowser::redrawOnWorker()
{
    const protocol::Ptr<protocol::Library> library = m_inputs.library.value();
    const std::uint64_t run = ++m_views;
    auto* watcher = new QFutureWatcher<std::shared_ptr<View>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run, library] {
        watcher->deleteLater();
        // Shown only if nothing was asked for since: another scope, a search, a newer value.
        if (run == m_views && library == m_inputs.library.value())
            show(library, std::move(*watcher->result()));
    });
    watcher->setFuture(QtConcurrent::run([library, scope = m_scope, filter = m_filter, config = m_config] {
        return std::make_shared<View>(makeView(library, scope, filter, config));
    }));
}

void PickerBrowser::show(const protocol::Ptr<protocol::Library>& library, View view)
{
    m_stack->setCurrentWidget(m_content);
    rebuildBreadcrumb(view.crumbs);
    m_scopeName = std::move(view.scopeName);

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
    strip.excludedFolderIds = std::move(view.excluded);
    m_recent->setConfig(std::move(strip));
    m_list->pickerModel()->setEntries(std::move(view.entries));
}

} // namespace fc::ui
