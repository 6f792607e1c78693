/*
 * Shows playlists as a scrolling column of pressable rows, or a panel offering to create one while
 * there are none. Data enters through the list's setPlaylists, which picks the page of a stacked
 * layout, reuses rows by playlist id, builds missing rows and drops the rest. Presses travel the
 * other way: a row calls its own argument-free actions, which the list has tied to an id and
 * passes on to the actions its owner gave. The floating create button sits in no layout, so its
 * place is worked out again on resize and with new playlists.
 */
#include "screens/library/tabs/my_playlists_list.h"

#include "l10n/app_localizations.h"
#include "l10n/library_tab_texts.h"
#include "l10n/message_format.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace fc::screens {

using l10n::LibraryTabTexts;

namespace {

constexpr int kPlaylistIconBox = 34;
constexpr double kActionsRestOpacity = 0.5;
constexpr double kActionsHoverOpacity = 0.9;

// The rounded square with the playlist icon at the start of a row.
class PlaylistIconBox final : public QWidget {
public:
    explicit PlaylistIconBox(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(kPlaylistIconBox, kPlaylistIconBox);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(theme.colors.secondaryContainer));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        ui::paintIcon(p, QRectF(rect()), ui::icons::kQueueMusic, 20, theme.colors.onSecondaryContainer);
    }
};

QPushButton* makeNewPlaylistButton(QWidget* parent)
{
    auto* button = new QPushButton(LibraryTabTexts::newPlaylist(), parent);
    followTabButtonIcon(button, ui::icons::kAdd, 20, &ui::ColorScheme::onPrimary);
    button->setAccessibleName(LibraryTabTexts::newPlaylist());
    button->setProperty("variant", QStringLiteral("filled"));
    return button;
}

} // namespace

// ---- the row ----

PlaylistListRow::PlaylistListRow(protocol::Ptr<protocol::Playlist> playlist, Actions actions, QWidget* parent)
    : LibraryTabRow(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("playlistRow"));
    line()->setContentsMargins(16, 8, 8, 8);
    line()->setSpacing(12);
    line()->addWidget(new PlaylistIconBox(this));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title = new ui::ElidedLabel(this);
    m_subtitle = new ui::ElidedLabel(this);
    // The casts give the list one element type. Presses on either text pass through to the row,
    // which then opens the playlist.
    for (QWidget* text : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_subtitle)}) {
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    line()->addLayout(texts, 1);
    m_actionsButton = new ui::GlyphButton(ui::icons::kMoreVert, LibraryTabTexts::playlistActions(), ui::GlyphButtonLook::row(), this);
    m_actionsButton->setObjectName(QStringLiteral("playlistActions"));
    m_actionsButton->setOpacity(kActionsRestOpacity);
    connect(m_actionsButton, &QAbstractButton::clicked, this, &PlaylistListRow::openActionsMenu);
    line()->addWidget(m_actionsButton);
    connect(this, &LibraryTabRow::hoverChanged, this, &PlaylistListRow::applyHover);
    // An action may be left empty; calling an empty std::function would throw, hence the test here
    // and in the menu.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_actions.open)
            m_actions.open();
    });
    setPlaylist(std::move(playlist));
    ui::followTheme(this, [this] {
        const ui::AppTheme& theme = ui::themeOf(this);
        styleTabLine(m_title, &ui::AppTextTheme::titleSmall, theme.colors.onSurface);
        styleTabLine(m_subtitle, &ui::AppTextTheme::bodySmall, theme.colors.onSurfaceVariant);
    });
}

QString PlaylistListRow::subtitle() const
{
    return l10n::AppLocalizations::playlistSongs(qint64(m_playlist->items().size()));
}

// Puts a playlist, which must not be null, into the row. It is stored before the texts are set,
// since subtitle() counts the songs of the stored one.
void PlaylistListRow::setPlaylist(protocol::Ptr<protocol::Playlist> playlist)
{
    m_playlist = std::move(playlist);
    const QString name = QString::fromStdString(m_playlist->name());
    m_title->setFullText(name);
    m_subtitle->setFullText(subtitle());
    setAccessibleName(l10n::oneLine(name));
    setAccessibleDescription(subtitle());
}

// Blends the button's opacity with the hover progress: 0 gives 0.5, 0.5 gives 0.5 + 0.4 * 0.5 =
// 0.7, and 1 gives 0.9.
void PlaylistListRow::applyHover(double progress)
{
    m_actionsButton->setOpacity(kActionsRestOpacity + (kActionsHoverOpacity - kActionsRestOpacity) * progress);
}

// Builds the two entries and leaves the rest to a coroutine that waits for the choice and then
// runs the matching action.
void PlaylistListRow::openActionsMenu()
{
    QList<ui::AppMenuItem> items;
    items << ui::AppMenuItem{.label = LibraryTabTexts::renamePlaylist(), .value = QStringLiteral("rename"), .icon = ui::icons::kEdit};
    items << ui::AppMenuItem{
        .label = LibraryTabTexts::deletePlaylist(), .value = QStringLiteral("delete"), .icon = ui::icons::kDelete, .destructive = true};
    // The lambda takes its data as parameters: a coroutine keeps those in its frame, whereas
    // captures would live in the lambda object, which is gone once this method returns.
    auto run = [](QPointer<PlaylistListRow> row, QList<ui::AppMenuItem> entries) -> QCoro::Task<> {
        const std::optional<QVariant> chosen = co_await ui::showAppMenu(row->m_actionsButton, std::move(entries));
        // The row may have been deleted while the menu was open, for instance after a new set of
        // playlists; the QPointer is then null and the choice is dropped.
        if (!row || !chosen)
            co_return;
        const QString value = chosen->toString();
        if (value == QLatin1String("rename") && row->m_actions.rename)
            row->m_actions.rename();
        else if (value == QLatin1String("delete") && row->m_actions.remove)
            row->m_actions.remove();
    };
    startDetached(run(QPointer<PlaylistListRow>(this), std::move(items)), QStringLiteral("playlist actions"));
}

// ---- the list ----

MyPlaylistsList::MyPlaylistsList(Actions actions, ui::AnimationDriver* animations, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_animations(animations)
{
    setObjectName(QStringLiteral("myPlaylistsList"));
    setAccessibleName(LibraryTabTexts::playlists());
    m_stack = new QStackedLayout(this);
    m_listPage = new QWidget(this);
    auto* pageColumn = new QVBoxLayout(m_listPage);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_listPage);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* body = new QWidget(m_scroll);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(8, 8, 8, kBottomRoom);
    m_column->setSpacing(0);
    // The stretch stays the last item and presses the rows to the top; rows are inserted at
    // indexes before it.
    m_column->addStretch(1);
    m_scroll->setWidget(body);
    // The scroll area paints the surface of the page under it, not a window colour of its own.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the background fill of the widget on.
    body->setAutoFillBackground(false);
    pageColumn->addWidget(m_scroll);
    // A child of the list page, so it disappears with that page when the empty panel shows.
    // placeFloatingButton moves it by hand.
    m_floating = makeNewPlaylistButton(m_listPage);
    m_floating->setObjectName(QStringLiteral("newPlaylistFloating"));
    connect(m_floating, &QPushButton::clicked, this, [this] {
        if (m_actions.create)
            m_actions.create();
    });
    m_stack->addWidget(m_listPage);
}

PlaylistListRow* MyPlaylistsList::rowFor(const std::string& playlistId) const
{
    for (PlaylistListRow* row : m_rows)
        if (row->playlist()->id() == playlistId)
            return row;
    return nullptr;
}

// Goes by the page in front and not by m_empty alone, as the panel stays built after playlists
// return.
QPushButton* MyPlaylistsList::newPlaylistButton() const
{
    if (m_empty && m_stack->currentWidget() == m_empty)
        return m_empty->findChild<QPushButton*>(QStringLiteral("newPlaylistEmpty"));
    return m_floating;
}

// Makes the rows match the given playlists. m_rows keeps the previous rows until near the end,
// because both the lookup by id and the search for rows to drop need them.
void MyPlaylistsList::setPlaylists(const PlaylistList& playlists)
{
    if (playlists.empty()) {
        if (!m_empty) {
            auto* button = makeNewPlaylistButton(this);
            button->setObjectName(QStringLiteral("newPlaylistEmpty"));
            connect(button, &QPushButton::clicked, this, [this] {
                if (m_actions.create)
                    m_actions.create();
            });
            m_empty = new ui::AppEmptyState({.icon = ui::icons::kQueueMusic,
                                             .title = LibraryTabTexts::noPlaylistsTitle(),
                                             .message = LibraryTabTexts::noPlaylistsMessage(),
                                             .actions = {button},
                                             .size = ui::AppEmptyStateSize::regular,
                                             .maxWidth = 360},
                                            this);
            m_empty->setObjectName(QStringLiteral("noPlaylists"));
            m_stack->addWidget(m_empty);
        }
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_listPage);
    }

    // Rows are kept by playlist id and put into the holder's order.
    std::vector<PlaylistListRow*> next;
    for (const auto& playlist : playlists) {
        PlaylistListRow* row = rowFor(playlist->id());
        if (row) {
            // A row that already holds this very object is left alone; a new object under the same
            // id replaces its playlist and texts.
            if (row->playlist() != playlist)
                row->setPlaylist(playlist);
        } else {
            // The row's actions keep a copy of the id and look the row up when run, so rename and
            // delete pass on the playlist shown at that moment, not the one the row was built
            // with.
            const std::string id = playlist->id();
            PlaylistListRow::Actions rowActions{
                .open = [this, id] { if (m_actions.open) m_actions.open(id); },
                .rename = [this, id] {
                    if (PlaylistListRow* self = rowFor(id); self && m_actions.rename)
                        m_actions.rename(self->playlist());
                },
                .remove = [this, id] {
                    if (PlaylistListRow* self = rowFor(id); self && m_actions.remove)
                        m_actions.remove(self->playlist());
                }};
            row = new PlaylistListRow(playlist, std::move(rowActions), m_column->parentWidget());
            row->setAnimations(m_animations);
        }
        next.push_back(row);
    }
    for (PlaylistListRow* old : m_rows)
        if (std::find(next.begin(), next.end(), old) == next.end()) {
            // The dropped row is hidden at once but deleted later from the event loop, as this
            // call may come from within a handler of that same row, such as its delete action.
            m_column->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    for (int i = 0; i < int(next.size()); ++i) {
        // Taking a row out before inserting it at i sorts in place: A, B, C wanted as C, A, B
        // becomes right once C goes to 0, and A and B then return to 1 and 2. The stretch stays
        // last.
        m_column->removeWidget(next[std::size_t(i)]);
        m_column->insertWidget(i, next[std::size_t(i)]);
        next[std::size_t(i)]->show();
    }
    m_rows = std::move(next);
    placeFloatingButton();
}

void MyPlaylistsList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void MyPlaylistsList::placeFloatingButton()
{
    // At least 48 high. In a list of 400 by 600, a hint of 160 by 40 becomes 160 by 48 and the
    // button goes to x = 400 - 160 - 16 = 224 and y = 600 - 48 - 16 = 536.
    const QSize hint = m_floating->sizeHint().expandedTo(QSize(0, 48));
    m_floating->resize(hint);
    m_floating->move(width() - hint.width() - kFloatingInset, height() - hint.height() - kFloatingInset);
    m_floating->raise();
    // The room under the last row holds the button and its distance from the edges, so the last row
    // scrolls clear of it also when a larger text size makes the button taller.
    QMargins margins = m_column->contentsMargins();
    // A height of 48 gives 48 + 32 = 80, the least room; a height of 60 gives 92.
    const int room = std::max(kBottomRoom, hint.height() + 2 * kFloatingInset);
    if (margins.bottom() != room) {
        margins.setBottom(room);
        m_column->setContentsMargins(margins);
    }
}

} // namespace fc::screens
