/*
 * Runs the dialogs that add a song to a playlist, rename one and delete one, each as a coroutine
 * that waits for the user and then for the server. The picker page closes through a callback that
 * pops its route, so the choice travels as a QVariant through the route stack and is unpacked on
 * the other side. Rename and delete take hold of the service before the first wait, ask, send one
 * request and turn an exception into an error notice. A QPointer to the context is checked before
 * a notice, as the widget may be destroyed during a wait.
 */
#include "screens/playlists/playlists_dialogs.h"

#include "l10n/app_localizations.h"
#include "screens/playlists/add_to_playlist_flow.h"
#include "screens/playlists/playlist_parts.h"
#include "services/rest/humanize_error.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>

#include <stdexcept>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {


// The failure is passed as an exception_ptr so that a catch block can hand over whatever was
// thrown. With the context destroyed there is nowhere to show the text and it is dropped.
void reportFailure(const QPointer<QWidget>& context, const std::exception_ptr& failure)
{
    if (context)
        playlistNotice(context, humanizeError(failure), true);
}

// The picker page: a top bar with the close button and the title, the intro line, "New playlist…",
// and the user's playlists as the holder has them (following its updates).
class AddToPlaylistPicker final : public QWidget {
public:
    // `playlists` is kept by reference and must outlive the page. `close` gets none for the close
    // button, an empty AddChoice for a new playlist and a filled one for a row. The page never
    // closes itself: the callback does that.
    AddToPlaylistPicker(const PlaylistsNotifier& playlists, const QString& trackTitle, std::function<void(std::optional<AddChoice>)> close,
                        QWidget* parent)
        : QWidget(parent)
        , m_playlists(playlists)
        , m_close(std::move(close))
    {
        setObjectName(QStringLiteral("addToPlaylistPicker"));
        setAccessibleName(AppLocalizations::addToPlaylistTitle());
        setAutoFillBackground(true);
        const ui::AppTheme& theme = ui::themeOf(parent);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(theme.colors.surface));
        setPalette(palette);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(8, 8, 16, 8);
        bar->setSpacing(8);
        auto* cancel = new ui::GlyphButton(ui::icons::kClose, AppLocalizations::cancelButton(), 24, this);
        cancel->setObjectName(QStringLiteral("addToPlaylistCancel"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_close(std::nullopt); });
        bar->addWidget(cancel);
        auto* title = new QLabel(AppLocalizations::addToPlaylistTitle(), this);
        styleText(title, theme.text.titleLarge, theme.colors.onSurface);
        bar->addWidget(title, 1);
        column->addLayout(bar);

        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget(scroll);
        m_rows = new QVBoxLayout(body);
        m_rows->setContentsMargins(0, 8, 0, 16);
        m_rows->setSpacing(0);
        auto* intro = new QLabel(AppLocalizations::addToPlaylistIntro(trackTitle), body);
        intro->setObjectName(QStringLiteral("addToPlaylistIntro"));
        // The intro contains the song's title, so plain text keeps Qt from reading markup
        // characters in it as rich text.
        intro->setTextFormat(Qt::PlainText);
        intro->setWordWrap(true);
        intro->setContentsMargins(16, 4, 16, 12);
        styleText(intro, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
        m_rows->addWidget(intro);
        auto* make = new QPushButton(ui::glyphIcon(ui::icons::kAdd, 24, theme.colors.onSurface), AppLocalizations::addToPlaylistNew(), body);
        make->setObjectName(QStringLiteral("addToPlaylistNew"));
        make->setAccessibleName(AppLocalizations::addToPlaylistNew());
        make->setProperty("variant", QStringLiteral("text"));
        QFont semiBold = theme.text.bodyLarge.font();
        semiBold.setWeight(QFont::DemiBold);
        make->setFont(semiBold);
        make->setStyleSheet(QStringLiteral("text-align: left; padding-left: 16px;"));
        make->setMinimumHeight(56);
        connect(make, &QAbstractButton::clicked, this, [this] { m_close(AddChoice{}); });
        m_rows->addWidget(make);
        // Taken after the intro and the "New playlist…" button, so it is 2 here: the index where
        // the divider and the rows go. The stretch added next stays behind them and keeps the rows
        // at the top.
        m_listStart = m_rows->count();
        m_rows->addStretch(1);
        scroll->setWidget(body);
        column->addWidget(scroll, 1);

        // With `this` as the receiver, Qt drops the connection when the page is destroyed, so a
        // later update cannot reach it.
        connect(&m_playlists, &StateHolder::changed, this, [this] { fillPlaylists(); });
        fillPlaylists();
    }

private:
    // Rebuilds the part below the "New playlist…" button from the holder's present value. The old
    // widgets are deleted by the event loop, and until then they stay in the layout behind the new
    // ones, which are again inserted from m_listStart on.
    void fillPlaylists()
    {
        for (QWidget* old : m_listWidgets)
            old->deleteLater();
        m_listWidgets.clear();
        const auto& lists = *m_playlists.value();
        // With two playlists the divider goes to index 2 and the rows to 3 and 4. With none,
        // neither divider nor rows are added and the page ends after the button.
        int at = m_listStart;
        auto* body = m_rows->parentWidget();
        if (!lists.empty()) {
            QWidget* divider = makeDivider(body);
            m_rows->insertWidget(at++, divider);
            m_listWidgets << divider;
        }
        for (const auto& playlist : lists) {
            QPushButton* row = makePlaylistEntry(QString::fromStdString(playlist->name()),
                                                 AppLocalizations::playlistSongs(qint64(playlist->items().size())), 16, body);
            row->setObjectName(QStringLiteral("addToPlaylistRow"));
            // The id and name are copied into the handler, so a click answers with what the row
            // showed when it was built.
            connect(row, &QAbstractButton::clicked, this,
                    [this, choice = AddChoice{playlist->id(), playlist->name()}] { m_close(choice); });
            m_rows->insertWidget(at++, row);
            m_listWidgets << row;
        }
    }

    const PlaylistsNotifier& m_playlists;
    std::function<void(std::optional<AddChoice>)> m_close;
    QVBoxLayout* m_rows;
    int m_listStart = 0;
    // Everything fillPlaylists inserted, the divider included, so that the next fill can remove
    // exactly that and leave the intro and the button alone.
    QList<QWidget*> m_listWidgets;
};

// Packs the choice as a list of two strings, id first and name second; choiceOf relies on this
// order. The empty AddChoice of "New playlist…" still gives a list of two, which keeps it apart
// from closing without a choice.
QVariant choiceValue(const AddChoice& choice)
{
    return QStringList{QString::fromStdString(choice.playlistId), QString::fromStdString(choice.name)};
}

// The inverse of choiceValue. No value means the page was closed without a choice. A plain string
// in a QVariant also converts to a QStringList, as a list of one, so the size check is needed
// besides canConvert.
std::optional<AddChoice> choiceOf(const std::optional<QVariant>& value)
{
    if (!value || !value->canConvert<QStringList>())
        return std::nullopt;
    const QStringList parts = value->toStringList();
    if (parts.size() != 2)
        return std::nullopt;
    return AddChoice{parts[0].toStdString(), parts[1].toStdString()};
}

} // namespace

// A null context counts as having no route stack. As this is a coroutine, the exception reaches
// the caller when it awaits the task, not at the call.
QCoro::Task<std::optional<AddChoice>> pickPlaylistFor(QWidget* context, const PlaylistsNotifier& playlists, QString trackTitle)
{
    ui::RouteStack* stack = context ? ui::RouteStack::of(context) : nullptr;
    if (!stack)
        throw std::runtime_error("no route stack to open the playlist picker on");
    QPointer<ui::RouteStack> guard(stack);
    // The page is built from a lambda that keeps this pointer, so the holder must live as long as
    // the route.
    const PlaylistsNotifier* lists = &playlists;
    auto page = [guard, lists, trackTitle](QWidget* parent) -> QWidget* {
        return new AddToPlaylistPicker(
            *lists, trackTitle,
            [guard](std::optional<AddChoice> choice) {
                // Pops only while the picker is the top route. A second click after it has closed,
                // or one while another route lies above it, would otherwise take away a page that
                // is not the picker.
                if (guard && guard->topName() == kAddToPlaylistRoute)
                    guard->pop(choice ? std::optional<QVariant>(choiceValue(*choice)) : std::nullopt);
            },
            parent);
    };
    auto route = std::make_unique<ui::Route>(kAddToPlaylistRoute, ui::RouteKind::fullScreenDialog, ui::RouteTransition::sheetUp(),
                                             std::move(page));
    const std::optional<QVariant> value = co_await stack->push(std::move(route));
    co_return choiceOf(value);
}

QCoro::Task<std::optional<QString>> promptPlaylistName(QWidget* context, QString title, QString initial)
{
    ui::PromptOptions options{.hint = AppLocalizations::playlistNameHint(), .initial = initial,
                              .submitLabel = AppLocalizations::saveButton()};
    co_return co_await ui::promptText(context, title, std::move(options));
}

// Supplies only the steps that need the user interface; runAddToPlaylist drives them. The steps
// hold a guarded pointer to the context, not the raw one, since they run after waits. If the
// context is gone when `pick` runs, pickPlaylistFor gets null and fails.
QCoro::Task<void> showAddToPlaylistSheet(QWidget* context, const ServiceHolder<PlaylistsApi>& api, const PlaylistsNotifier& playlists,
                                         QString trackId, QString trackTitle)
{
    QPointer<QWidget> guard(context);
    const PlaylistsNotifier* lists = &playlists;
    // Named, not a temporary inside the awaited call: the compiler destroys such temporaries twice.
    AddToPlaylistSteps steps{.pick = [guard, lists, trackTitle]() { return pickPlaylistFor(guard, *lists, trackTitle); },
                               .askName = [guard]() { return promptPlaylistName(guard, AppLocalizations::newPlaylistTitle()); },
                               .shown = [guard] { return !guard.isNull(); },
                               .notify = [guard](const QString& text, bool error) {
                                   playlistNotice(guard, text, error);
                               }};
    co_await runAddToPlaylist(api.value(), trackId, std::move(steps));
}

QCoro::Task<void> renamePlaylistDialog(QWidget* context, const ServiceHolder<PlaylistsApi>& api, protocol::Ptr<protocol::Playlist> playlist)
{
    QPointer<QWidget> guard(context);
    // The service is read once, before the dialog opens, and this shared pointer keeps it alive
    // through both waits. The `api` reference is not used again after that.
    const std::shared_ptr<PlaylistsApi> service = api.value();
    if (!service || !playlist)
        co_return;
    const std::optional<QString> name =
        co_await promptPlaylistName(context, AppLocalizations::renamePlaylistTitle(), QString::fromStdString(playlist->name()));
    // Cancelling gives no name and an emptied field gives an empty one; neither sends a request.
    if (!name || name->isEmpty())
        co_return;
    // The same name is sent all the same.
    try {
        co_await service->renamePlaylist(QString::fromStdString(playlist->id()), *name);
    } catch (...) {
        reportFailure(guard, std::current_exception());
    }
}

QCoro::Task<void> deletePlaylistConfirm(QWidget* context, const ServiceHolder<PlaylistsApi>& api, protocol::Ptr<protocol::Playlist> playlist)
{
    // The playlist is held by its own pointer for the whole coroutine, so the id sent belongs to
    // the playlist named in the question even if an update replaces the list meanwhile.
    QPointer<QWidget> guard(context);
    const std::shared_ptr<PlaylistsApi> service = api.value();
    if (!service || !playlist)
        co_return;
    const bool confirmed = co_await ui::confirmAppAlert(
        context, AppLocalizations::deletePlaylistTitle(), AppLocalizations::deletePlaylistBody(QString::fromStdString(playlist->name())),
        AppLocalizations::cancelButton(), AppLocalizations::deleteButton(), ui::AlertAction::Style::destructive);
    if (!confirmed)
        co_return;
    // Reached only after a confirmation. The request's exception ends here as a notice and does
    // not reach the caller.
    try {
        co_await service->deletePlaylist(QString::fromStdString(playlist->id()));
    } catch (...) {
        reportFailure(guard, std::current_exception());
    }
}

} // namespace fc::screens
