/*
 * Lists the folders of a library that mirror a Spotify playlist, with an import panel in place of
 * an empty list. setLibrary picks those folders, reuses rows by folder id and hands each row its
 * folder and the current time, from which the row words its status. While the list is shown, a
 * repeating timer has the rows word that status again; hiding the list drops the timer. The import
 * button follows a status holder, which disables it during a library operation. Presses go from a
 * row to the list's actions by way of the folder id.
 */
#include "screens/library/tabs/synced_spotify_folders.h"

#include "l10n/library_tab_texts.h"
#include "l10n/message_format.h"
#include "screens/library/browse/library_browse_rules.h"
#include "screens/library/tabs/library_tabs_rules.h"
#include "ui/art/cover_image.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/brand.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace fc::screens {

using l10n::LibraryTabTexts;

namespace {

constexpr int kSyncedCoverSize = 44;
constexpr int kSyncedBadge = 16;
constexpr int kSyncedBadgeOverlap = 3;

// The Spotify lock badge over the cover's bottom-right corner: a green disc ringed in white with
// the sync glyph.
class SyncedLockBadge final : public QWidget {
public:
    explicit SyncedLockBadge(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(kSyncedBadge, kSyncedBadge);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen, 1.5 wide, is centred on the edge it draws, so an inset of half that, 0.75,
        // keeps the whole ring inside the widget. The disc is then 16 - 1.5 = 14.5 across and the
        // glyph about 9.
        const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor::fromRgba(ui::kSpotifyVisual.argb));
        p.drawEllipse(circle);
        ui::paintIcon(p, circle, ui::icons::kSync, circle.width() * 0.62, 0xFFFFFFFF);
    }
};

} // namespace

// ---- a row ----

SyncedFolderRow::SyncedFolderRow(protocol::Ptr<protocol::Folder> folder, std::optional<QString> httpBase, std::function<void()> open,
                                 std::function<void()> sync, QWidget* parent)
    : LibraryTabRow(parent)
    , m_folder(std::move(folder))
{
    // Of the folder's data, the cover alone is filled in here; the title and status labels stay
    // blank until setFolder, which the list calls right after.
    setObjectName(QStringLiteral("syncedFolderRow"));
    line()->setContentsMargins(16, 10, 8, 10);
    line()->setSpacing(14);
    // The cover leaves room for the badge that overlaps its corner.
    auto* coverBox = new QWidget(this);
    // This holds for child widgets as well, so presses on the cover or the badge reach the row.
    coverBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    // 44 + 16 - 3 = 57 a side: the badge starts at 44 - 3 = 41 and ends at 57, flush with the box.
    coverBox->setFixedSize(kSyncedCoverSize + kSyncedBadge - kSyncedBadgeOverlap, kSyncedCoverSize + kSyncedBadge - kSyncedBadgeOverlap);
    m_cover = new ui::FolderCover({.name = QString::fromStdString(m_folder->name()),
                                   .folderId = QString::fromStdString(m_folder->id()),
                                   .httpBase = httpBase,
                                   .radius = 6},
                                  coverBox);
    m_cover->setGeometry(0, 0, kSyncedCoverSize, kSyncedCoverSize);
    auto* badge = new SyncedLockBadge(coverBox);
    badge->move(kSyncedCoverSize - kSyncedBadgeOverlap, kSyncedCoverSize - kSyncedBadgeOverlap);
    line()->addWidget(coverBox);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title = new ui::ElidedLabel(this);
    m_status = new ui::ElidedLabel(this);
    m_status->setObjectName(QStringLiteral("syncedFolderStatus"));
    for (QWidget* text : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_status)}) {
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    line()->addLayout(texts, 1);
    m_sync = new ui::GlyphButton(ui::icons::kSync, LibraryTabTexts::syncNow(), ui::GlyphButtonLook::row(), this);
    m_sync->setObjectName(QStringLiteral("syncNow"));
    // The button takes its own presses, so syncing does not open the folder as well.
    connect(m_sync, &QAbstractButton::clicked, this, [sync = std::move(sync)] {
        if (sync)
            sync();
    });
    line()->addWidget(m_sync);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open)
            open();
    });
    ui::followTheme(this, [this] { applyTheme(); });
}

// Besides the theme, the status colour depends on the folder, so setFolder runs this too.
void SyncedFolderRow::applyTheme()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    styleTabLine(m_title, &ui::AppTextTheme::titleSmall, theme.colors.onSurface);
    styleTabLine(m_status, &ui::AppTextTheme::bodySmall, statusIsError() ? theme.colors.error : theme.colors.onSurfaceVariant);
}

QString SyncedFolderRow::statusText() const
{
    return m_status->fullText();
}

bool SyncedFolderRow::statusIsError() const
{
    return lockedFolderStatusIsError(*m_folder);
}

// Gives the row a folder, which must not be null. It is stored first because the status text and
// its colour are worked out from the stored one; the colour is renewed at the end, as the new
// folder may differ in being in error.
void SyncedFolderRow::setFolder(protocol::Ptr<protocol::Folder> folder, std::optional<QString> httpBase, std::int64_t nowMs)
{
    m_folder = std::move(folder);
    const QString name = QString::fromStdString(m_folder->name());
    m_cover->setFields({.name = name, .folderId = QString::fromStdString(m_folder->id()), .httpBase = std::move(httpBase), .radius = 6});
    m_title->setFullText(name);
    showStatusAt(nowMs);
    setAccessibleName(l10n::oneLine(name));
    applyTheme();
}

// Renews the wording alone: whether the status is an error comes from the folder and not from the
// time, so the colour can stay. A folder without a status leaves the line blank.
void SyncedFolderRow::showStatusAt(std::int64_t nowMs)
{
    const QString status = lockedFolderStatus(*m_folder, nowMs).value_or(QString());
    m_status->setFullText(status);
    setAccessibleDescription(status);
}

// ---- the list ----

SyncedSpotifyFoldersList::SyncedSpotifyFoldersList(Actions actions, const ValueHolder<LibraryOpStatus>& status, Scheduler& scheduler,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_status(status)
    , m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("syncedSpotifyFolders"));
    setAccessibleName(LibraryTabTexts::syncedFolders());
    m_stack = new QStackedLayout(this);
    m_listPage = new QScrollArea(this);
    auto* scroll = static_cast<QScrollArea*>(m_listPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(8, 8, 8, 16);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    scroll->setWidget(body);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which switches the widget's background fill on.
    body->setAutoFillBackground(false);
    m_stack->addWidget(m_listPage);

    m_import = new QPushButton(LibraryTabTexts::importSpotifyPlaylist(), this);
    followTabButtonIcon(m_import, ui::icons::kLink, 18, &ui::ColorScheme::onSecondaryContainer);
    m_import->setObjectName(QStringLiteral("importSpotifyPlaylist"));
    m_import->setAccessibleName(LibraryTabTexts::importSpotifyPlaylist());
    m_import->setProperty("variant", QStringLiteral("tonal"));
    connect(m_import, &QPushButton::clicked, this, [this] {
        if (m_actions.importFromLink)
            m_actions.importFromLink();
    });
    m_empty = new ui::AppEmptyState({.icon = ui::icons::kSync,
                                     .title = LibraryTabTexts::noSyncedTitle(),
                                     .message = LibraryTabTexts::noSyncedMessage(),
                                     .actions = {m_import},
                                     .size = ui::AppEmptyStateSize::regular,
                                     .maxWidth = 360},
                                    this);
    m_empty->setObjectName(QStringLiteral("noSyncedFolders"));
    m_stack->addWidget(m_empty);
    m_stack->setCurrentWidget(m_empty);
    connect(&m_status, &StateHolder::changed, this, &SyncedSpotifyFoldersList::followStatus);
    // The signal reports later changes; this call takes in the state that already holds.
    followStatus();
}

SyncedSpotifyFoldersList::~SyncedSpotifyFoldersList() = default;

void SyncedSpotifyFoldersList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Time went on while the list was away; from now on the lines follow it minute by minute.
    refreshStatusTimes();
    m_tick = m_scheduler.repeating(kStatusTick, [this] { refreshStatusTimes(); });
}

void SyncedSpotifyFoldersList::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // No lines are reworded while the list is hidden; the next showEvent catches them up at once.
    m_tick.reset();
}

void SyncedSpotifyFoldersList::refreshStatusTimes()
{
    // One clock reading serves all rows, so their relative times agree.
    const std::int64_t now = m_scheduler.clock().wallMs();
    for (SyncedFolderRow* row : m_rows)
        row->showStatusAt(now);
}

void SyncedSpotifyFoldersList::followStatus()
{
    m_import->setEnabled(!m_status.value().busy);
}

// Shows or hides the import button and leaves its enabled state to followStatus. m_importOffered
// starts true to match the button as built, so a first call with true changes nothing.
void SyncedSpotifyFoldersList::setImportOffered(bool offered)
{
    if (offered == m_importOffered)
        return;
    m_importOffered = offered;
    m_import->setVisible(offered);
}

SyncedFolderRow* SyncedSpotifyFoldersList::rowFor(const std::string& folderId) const
{
    for (SyncedFolderRow* row : m_rows)
        if (row->folder()->id() == folderId)
            return row;
    return nullptr;
}

void SyncedSpotifyFoldersList::setLibrary(const protocol::Ptr<protocol::Library>& library, std::optional<QString> httpBase)
{
    // A null library counts as one without folders and brings the empty panel to the front.
    const protocol::PtrList<protocol::Folder> folders = library ? syncedSpotifyFolders(*library) : protocol::PtrList<protocol::Folder>{};
    m_stack->setCurrentWidget(folders.empty() ? static_cast<QWidget*>(m_empty) : m_listPage);
    const std::int64_t now = m_scheduler.clock().wallMs();
    std::vector<SyncedFolderRow*> next;
    for (const auto& folder : folders) {
        SyncedFolderRow* row = rowFor(folder->id());
        if (!row) {
            const std::string id = folder->id();
            // Looks the folder up by id at the press, so the actions get the folder the row holds
            // by then; null, once the row is gone, makes the press do nothing.
            auto current = [this, id]() -> protocol::Ptr<protocol::Folder> {
                SyncedFolderRow* self = rowFor(id);
                return self ? self->folder() : nullptr;
            };
            row = new SyncedFolderRow(
                folder, httpBase,
                [this, current] {
                    if (auto f = current(); f && m_actions.open)
                        m_actions.open(f);
                },
                [this, current] {
                    if (auto f = current(); f && m_actions.sync)
                        m_actions.sync(f);
                },
                m_column->parentWidget());
        }
        // New and kept rows alike go through here: a new one still lacks its texts, and for a kept
        // one the folder, the address base or the time may have moved on.
        row->setFolder(folder, httpBase, now);
        next.push_back(row);
    }
    // rowFor searches m_rows during the loop, so the old rows are exchanged for the new ones at
    // the end.
    placeTabRows(m_column, m_rows, std::move(next), m_dividers);
}

} // namespace fc::screens
