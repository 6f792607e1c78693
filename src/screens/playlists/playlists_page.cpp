/*
 * Shows the user's playlists as rows and, in the same place, the page of the one that is open. A
 * stacked layout holds the list page and at most one current detail view. The id of the open
 * playlist lives in a string that can be shared with the owner, so a page built anew can open it
 * again. Every change of the playlists holder refills the list and then updates the open view or
 * returns to the list.
 */
#include "screens/playlists/playlists_page.h"

#include "l10n/app_localizations.h"
#include "l10n/import_texts.h"
#include "screens/playlists/playlist_detail_view.h"
#include "screens/playlists/playlist_parts.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace fc::screens {

using l10n::AppLocalizations;


// Without a shared `openId` the page makes a string of its own, so m_openId is never null. `leave`
// is moved into the back button's handler, so the tests of it must come before that.
PlaylistsPage::PlaylistsPage(PlaylistServices services, std::function<void()> leave, QWidget* parent,
                             std::shared_ptr<std::string> openId)
    : QWidget(parent)
    , m_in(services)
    , m_openId(openId ? std::move(openId) : std::make_shared<std::string>())
{
    setObjectName(QStringLiteral("playlistsPage"));
    m_stack = new QStackedLayout(this);
    m_listPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(leave ? 8 : 20, 12, 20, 8);
    titleRow->setSpacing(8);
    if (leave) {
        auto* back = new ui::GlyphButton(ui::icons::kArrowBack, AppLocalizations::routeBack(), 24, m_listPage);
        back->setObjectName(QStringLiteral("playlistsLeave"));
        connect(back, &QAbstractButton::clicked, this, [leave = std::move(leave)] { leave(); });
        titleRow->addWidget(back);
    }
    auto* title = new QLabel(AppLocalizations::playlistsTitle(), m_listPage);
    title->setObjectName(QStringLiteral("playlistsTitle"));
    titleRow->addWidget(title, 1);
    if (m_in.importFromLink) {
        auto* import = new ui::GlyphButton(ui::icons::kLink, l10n::ImportTexts::fromLinkAction(), ui::GlyphButtonLook::toolbar(), m_listPage);
        import->setObjectName(QStringLiteral("playlistsImportFromLink"));
        connect(import, &QAbstractButton::clicked, this, [this, import] { m_in.importFromLink(import); });
        titleRow->addWidget(import);
    }
    column->addLayout(titleRow);
    auto* scroll = new QScrollArea(m_listPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(0, 0, 0, 16);
    m_rows->setSpacing(0);
    // The stretch stays last, since fillList inserts from index 0, and keeps a short list at the
    // top.
    m_rows->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    m_stack->addWidget(m_listPage);

    connect(&m_in.playlists, &StateHolder::changed, this, [this] { followPlaylists(); });
    fillList();
    if (!m_openId->empty()) {
        // Passes a copy because openPlaylist writes to the shared string. No listener can be set
        // during construction, so this reopening is not reported to one.
        openPlaylist(std::string(*m_openId));
        if (!m_detail)
            m_openId->clear(); // it went away while the page was not there
    }
}

// The title gets its style at each show, from the theme that applies to the page at that moment.
void PlaylistsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const ui::AppTheme& theme = ui::themeOf(this);
    if (auto* title = m_listPage->findChild<QLabel*>(QStringLiteral("playlistsTitle")))
        styleText(title, theme.text.titleLarge, theme.colors.onSurface);
}

// Replaces all rows, or puts the "none" message at index 0. Old widgets leave when the event loop
// deletes them, so a refill that comes from a row's own click does not destroy the sender.
void PlaylistsPage::fillList()
{
    for (QWidget* old : m_rowWidgets)
        old->deleteLater();
    m_rowWidgets.clear();
    QWidget* body = m_rows->parentWidget();
    const auto& lists = *m_in.playlists.value();
    int at = 0;
    if (lists.empty()) {
        auto* none = makeCentredMessage(AppLocalizations::playlistsNone(), body);
        m_rows->insertWidget(at++, none);
        m_rowWidgets << none;
    }
    for (const auto& playlist : lists) {
        QPushButton* row = makePlaylistEntry(QString::fromStdString(playlist->name()),
                                             AppLocalizations::playlistSongs(qint64(playlist->items().size())), 20, body);
        row->setObjectName(QStringLiteral("playlistRow"));
        connect(row, &QPushButton::clicked, this, [this, id = playlist->id()] { openPlaylist(id); });
        m_rows->insertWidget(at++, row);
        m_rowWidgets << row;
    }
}

// The list is refilled even while a playlist covers it, so it is current on the way back. The open
// playlist is matched by id, because an update may bring a new object for it.
void PlaylistsPage::followPlaylists()
{
    fillList();
    if (m_openId->empty() || !m_detail)
        return;
    for (const auto& playlist : *m_in.playlists.value()) {
        if (playlist->id() == *m_openId) {
            m_detail->setPlaylist(playlist);
            return;
        }
    }
    showList();
}

// An unknown id changes nothing, and a view that is already open stays.
void PlaylistsPage::openPlaylist(const std::string& playlistId)
{
    for (const auto& playlist : *m_in.playlists.value()) {
        if (playlist->id() != playlistId)
            continue;
        // The former view is only scheduled for deletion; m_detail moves to the new view at once,
        // which becomes the current page.
        if (m_detail)
            m_detail->deleteLater();
        *m_openId = playlistId;
        // Another playlist gets a page of its own.
        m_detail = new PlaylistDetailView(m_in, playlist, [this] { showList(); }, this);
        m_stack->addWidget(m_detail);
        m_stack->setCurrentWidget(m_detail);
        if (m_onOpenChanged)
            m_onOpenChanged(playlistId);
        return;
    }
}

// The detail view calls this from its own back action, hence deleteLater. m_detail is cleared
// before the listener is told, so the listener finds no open view. It is told even if the list was
// already showing.
void PlaylistsPage::showList()
{
    m_openId->clear();
    m_stack->setCurrentWidget(m_listPage);
    if (m_detail) {
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (m_onOpenChanged)
        m_onOpenChanged({});
}

} // namespace fc::screens
