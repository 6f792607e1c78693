/*
 * Asks the user about sharing a folder, erasing the library or moving songs into dance folders,
 * then runs the chosen action. A show function opens the dialog, waits for its route to close and
 * decodes the value the route carries; the matching flow function passes that on to the screen's
 * actions. The dialogs only report a choice and change no library data themselves. Because the
 * screen can be destroyed during a wait, the flows hold it in a QPointer and test that before
 * using it again.
 */
#include "screens/library/dialogs/library_maintenance_dialogs.h"

#include "l10n/app_localizations.h"
#include "l10n/library_dialog_texts.h"
#include "screens/library/dialogs/library_dialog_parts.h"
#include "screens/library/library_screen.h"
#include "services/rest/humanize_error.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <set>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::LibraryDialogTexts;
using protocol::Folder;
using protocol::Ptr;

namespace {

// ---- share ----

class FolderShareDialog final : public DialogColumn {
public:
    // The folder must not be null, since its name is read for the title; showFolderShareDialog
    // checks that first. The base class is initialised before m_folder, so the name is read before
    // the pointer is moved away.
    FolderShareDialog(ui::ModalOverlay& route, std::shared_ptr<SharingApi> sharing, Ptr<Folder> folder)
        : DialogColumn(route, LibraryDialogTexts::shareTitle(QString::fromStdString(folder->name())), QStringLiteral("folderShareDialog"))
        , m_folder(std::move(folder))
    {
        m_loading = new QProgressBar(this);
        m_loading->setObjectName(QStringLiteral("folderShareLoading"));
        m_loading->setAccessibleName(LibraryDialogTexts::shareLoading());
        // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
        m_loading->setRange(0, 0);
        m_loading->setTextVisible(false);
        m_loading->setMaximumHeight(4);
        body()->addWidget(m_loading);
        // Each option carries its level as an int, which the handler below casts back. The empty
        // QVariant leaves nothing selected until loaded() knows the present level.
        m_choice = new ui::AppSegmentedChoice({{LibraryDialogTexts::shareOff(), int(FolderShareLevel::off), std::nullopt},
                                               {LibraryDialogTexts::shareView(), int(FolderShareLevel::read), std::nullopt},
                                               {LibraryDialogTexts::shareEdit(), int(FolderShareLevel::write), std::nullopt}},
                                              QVariant(), this);
        m_choice->setObjectName(QStringLiteral("folderShareLevel"));
        m_choice->setAccessibleName(LibraryDialogTexts::shareLevel());
        m_choice->hide();
        body()->addWidget(m_choice);
        connect(m_choice, &ui::AppSegmentedChoice::chosen, this, [this](const QVariant& value) {
            m_level = FolderShareLevel(value.toInt());
            m_choice->setSelected(value);
        });
        m_note = addText({}, QStringLiteral("folderShareNote"));
        m_note->hide();
        m_error = addText({}, QStringLiteral("folderShareError"), false);
        m_error->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(ui::themeOf(&route).colors.error)));
        m_error->hide();

        auto* cancel = dialogButton(LibraryDialogTexts::cancel(), QStringLiteral("folderShareCancel"), DialogButtonStyle::text, this);
        connect(cancel, &QPushButton::clicked, this, [this] { this->route().dismiss(); });
        addAction(cancel);
        m_save = dialogButton(LibraryDialogTexts::save(), QStringLiteral("folderShareSave"), DialogButtonStyle::filled, this);
        // Save stays off until loaded() enables it. After a failed load it remains off, so a level
        // cannot be saved over settings that were never read.
        m_save->setEnabled(false);
        connect(m_save, &QPushButton::clicked, this, [this] {
            if (m_level)
                this->route().close(QVariant(int(*m_level)));
        });
        addAction(m_save);
        // Loading starts last because loaded() and failed() use the widgets made above, and a
        // coroutine can run on to its end without suspending if the answer is already there.
        startDetached(load(QPointer<FolderShareDialog>(this), std::move(sharing)), QStringLiteral("folder share profile"));
    }

private:
    // Static, with a QPointer instead of this, because the request can outlast the dialog. The
    // shared pointer is taken by value, so the coroutine keeps the service alive across the wait.
    static QCoro::Task<> load(QPointer<FolderShareDialog> self, std::shared_ptr<SharingApi> sharing)
    {
        try {
            const ProfileShareSettings profile = co_await sharing->fetchProfile();
            // The dialog may have been closed during the fetch; its result is then dropped.
            if (self)
                self->loaded(profile);
        } catch (...) {
            const QString text = humanizeError(std::current_exception());
            if (self)
                self->failed(text);
        }
    }

    void loaded(const ProfileShareSettings& profile)
    {
        m_loading->hide();
        // A level the user chose already stays.
        if (!m_level)
            m_level = shareLevelPreset(profile, m_folder->id());
        m_choice->setSelected(int(*m_level));
        m_choice->show();
        // A scope of specific has no note text, so the label is left empty and hidden below.
        switch (profile.defaults.scope) {
        case ShareScope::none: m_note->setText(LibraryDialogTexts::shareNoteNone()); break;
        case ShareScope::all: m_note->setText(LibraryDialogTexts::shareNoteAll()); break;
        case ShareScope::specific: break;
        }
        m_note->setVisible(profile.defaults.scope != ShareScope::specific);
        m_save->setEnabled(true);
    }

    // The level choice stays hidden and Save disabled, which leaves the error text and Cancel.
    void failed(const QString& text)
    {
        m_loading->hide();
        m_error->setText(text);
        m_error->show();
    }

    Ptr<Folder> m_folder;
    // Empty until the profile has loaded or the user has chosen; Save closes the route only with a
    // value here.
    std::optional<FolderShareLevel> m_level;
    QProgressBar* m_loading;
    ui::AppSegmentedChoice* m_choice;
    QLabel* m_note;
    QLabel* m_error;
    QPushButton* m_save;
};

// ---- erase ----

class EraseLibraryDialog final : public DialogColumn {
public:
    // The counts come as folders, then songs, while eraseBody takes songs first. Both are qint64,
    // so a mix-up would compile and show the wrong numbers.
    EraseLibraryDialog(ui::ModalOverlay& route, qint64 folders, qint64 songs)
        : DialogColumn(route, LibraryDialogTexts::eraseTitle(), QStringLiteral("eraseLibraryDialog"))
    {
        addText(LibraryDialogTexts::eraseBody(songs, folders), QStringLiteral("eraseLibraryBody"), false);
        QLabel* prompt = addText(LibraryDialogTexts::eraseTypeToConfirm(), QStringLiteral("eraseLibraryPrompt"));
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("eraseLibraryField"));
        m_field->setPlaceholderText(LibraryDialogTexts::eraseWord());
        m_field->setAccessibleName(LibraryDialogTexts::eraseTypeToConfirm());
        prompt->setBuddy(m_field);
        body()->addWidget(m_field);
        auto* cancel = dialogButton(LibraryDialogTexts::cancel(), QStringLiteral("eraseLibraryCancel"), DialogButtonStyle::text, this);
        // Cancel closes with false, while a dismissal may bring no value at all;
        // showEraseLibraryDialog reads both as a no.
        connect(cancel, &QPushButton::clicked, this, [this] { this->route().close(QVariant(false)); });
        addAction(cancel);
        m_confirm = dialogButton(LibraryDialogTexts::deleteForever(), QStringLiteral("eraseLibraryConfirm"),
                                 DialogButtonStyle::destructive, this);
        m_confirm->setEnabled(false);
        connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
        addAction(m_confirm);
        connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
            const bool matches = eraseConfirmed(text);
            // The button is touched only when the answer flips, not on each keystroke.
            if (matches != m_matches) {
                m_matches = matches;
                m_confirm->setEnabled(matches);
            }
        });
        // Return in the field does not pass through the button, so its disabled state would not
        // stop it; confirm() does the check for both.
        connect(m_field, &QLineEdit::returnPressed, this, [this] { confirm(); });
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
    }

private:
    void confirm()
    {
        if (m_matches)
            route().close(QVariant(true));
    }

    QLineEdit* m_field;
    QPushButton* m_confirm;
    // Has to start in step with the disabled button, because the text handler acts only on a
    // change.
    bool m_matches = false;
};

// ---- dance sort ----

class DanceSortBody final : public QWidget {
public:
    // The move button belongs to the caller and must exist before this body, since the constructor
    // already writes its label through refresh().
    DanceSortBody(const QList<DanceSortSuggestion>& suggestions, QPushButton* move, QWidget* parent)
        : QWidget(parent)
        , m_move(move)
    {
        setObjectName(QStringLiteral("danceSortList"));
        const ui::AppTheme& theme = ui::themeOf(parent);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The index is a row's identity: the ticks store it, ticked() returns it, and
        // showDanceSortSheet looks it up in its own copy of the same list.
        for (int i = 0; i < suggestions.size(); ++i) {
            const DanceSortSuggestion& suggestion = suggestions[i];
            const QString title = QString::fromStdString(suggestion.track->title());
            const QString target = LibraryDialogTexts::danceSortTarget(suggestion.folderPath);
            auto* row = new QWidget(this);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            auto* box = new QCheckBox(row);
            box->setObjectName(QStringLiteral("danceSortTick"));
            // Set before the toggled signal is connected, so the handler does not run for it; the
            // index is therefore inserted by hand below.
            box->setChecked(true);
            box->setAccessibleName(title);
            box->setAccessibleDescription(target);
            line->addWidget(box, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* name = new ui::ElidedLabel(title, row);
            name->setFont(theme.text.bodyLarge.font());
            texts->addWidget(name);
            auto* path = new ui::ElidedLabel(target, row);
            path->setFont(theme.text.bodySmall.font());
            path->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
            texts->addWidget(path);
            line->addLayout(texts, 1);
            column->addWidget(row);
            m_ticked.insert(i);
            connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
                if (on)
                    m_ticked.insert(i);
                else
                    m_ticked.erase(i);
                refresh();
            });
        }
        // One refresh after all rows gives the button its first label and count; with no
        // suggestions it leaves the button disabled.
        refresh();
    }

    // The set is ordered, so the indexes come out ascending whatever the order of clicking.
    // Unticking and reticking the first row still puts it first, which keeps the suggestion order
    // that danceSortGroups builds on.
    QVariantList ticked() const
    {
        QVariantList out;
        for (const int i : m_ticked)
            out.append(i);
        return out;
    }

private:
    void refresh()
    {
        const QString label = AppLocalizations::librarySortMove(qint64(m_ticked.size()));
        m_move->setText(label);
        m_move->setAccessibleName(label);
        // With nothing ticked the sheet cannot be confirmed, only left.
        m_move->setEnabled(!m_ticked.empty());
    }

    QPushButton* m_move;
    std::set<int> m_ticked;
};

} // namespace

QCoro::Task<std::optional<FolderShareLevel>> showFolderShareDialog(QWidget* context, std::shared_ptr<SharingApi> sharing,
                                                                   Ptr<Folder> folder)
{
    if (!sharing || !folder)
        co_return std::nullopt;
    ui::ModalOverlay* overlay =
        openLibraryDialog(context, [&](ui::ModalOverlay& route) { return new FolderShareDialog(route, sharing, folder); });
    if (!overlay)
        co_return std::nullopt;
    const std::optional<QVariant> value = co_await overlay->closed();
    // No value or an invalid one means that no level was chosen. Off is 0 but still a valid
    // QVariant, so it gets past this test and reaches the caller as a real choice.
    if (!value || !value->isValid())
        co_return std::nullopt;
    co_return FolderShareLevel(value->toInt());
}

QCoro::Task<> setFolderShare(LibraryScreen& screen, Ptr<Folder> folder)
{
    std::shared_ptr<SharingApi> sharing = screen.inputs().actions.services.sharingApi().value();
    if (!sharing || !folder)
        co_return;
    // The dialog can stay open for long, and the reference would dangle if the screen went
    // meanwhile; from the first wait on, only the guard is used.
    const QPointer<LibraryScreen> guard(&screen);
    const std::optional<FolderShareLevel> level = co_await showFolderShareDialog(&screen, sharing, folder);
    if (!level || !guard)
        co_return;
    // Two kinds of none meet here: no level has already returned above, while the none that
    // shareWriteFlag gives for off is passed on and takes the grant away.
    co_await guard->actions().setFolderShare(folder->id(), shareWriteFlag(*level));
}

QCoro::Task<bool> showEraseLibraryDialog(QWidget* context, qint64 folders, qint64 songs)
{
    ui::ModalOverlay* overlay =
        openLibraryDialog(context, [&](ui::ModalOverlay& route) { return new EraseLibraryDialog(route, folders, songs); });
    if (!overlay)
        co_return false;
    const std::optional<QVariant> value = co_await overlay->closed();
    // A missing value counts as a refusal, so only an explicit true lets the erase go ahead.
    co_return value && value->toBool();
}

QCoro::Task<> eraseLibrary(LibraryScreen& screen)
{
    // Only the own library is ever erased; the toolbar offers it for the own only.
    if (!screen.api() || (screen.viewState() && !screen.viewState()->isOwn))
        co_return;
    // The counts come from the library in the screen's inputs, with a null library counted as zero
    // folders and songs.
    const protocol::Ptr<protocol::Library> own = screen.inputs().actions.library.value();
    const qint64 folders = own ? qint64(own->folders().size()) : 0;
    const qint64 songs = own ? qint64(own->tracks().size()) : 0;
    // Both counts must be zero: a library with folders but no songs still gets the dialog.
    if (folders == 0 && songs == 0) {
        ui::showAppSnackBar(&screen, LibraryDialogTexts::libraryAlreadyEmpty());
        co_return;
    }
    const QPointer<LibraryScreen> guard(&screen);
    const bool confirmed = co_await showEraseLibraryDialog(&screen, folders, songs);
    if (!confirmed || !guard)
        co_return;
    const std::optional<EraseLibraryResult> erased = co_await guard->actions().eraseLibrary();
    // The screen is tested again because the erase was a second wait. Without a result there is no
    // notice from here.
    if (!erased || !guard || !guard->canUseRef())
        co_return;
    ui::showAppSnackBar(guard, LibraryDialogTexts::erased(erased->tracks, erased->folders));
    // Opens no particular folder, since the one shown before may be among those erased.
    guard->openFolder(std::nullopt, std::nullopt);
}

QCoro::Task<std::optional<QList<DanceSortSuggestion>>> showDanceSortSheet(QWidget* context, QList<DanceSortSuggestion> suggestions)
{
    // The builder captures its own copy of the list. The coroutine's parameter stays unchanged
    // through the wait, so the returned indexes still fit it.
    std::function<QWidget*(ui::SheetRoute&)> build = [suggestions](ui::SheetRoute& route) -> QWidget* {
        auto* cancel = dialogButton(AppLocalizations::cancelButton(), QStringLiteral("danceSortCancel"), DialogButtonStyle::text, &route);
        auto* move = dialogButton(QString(), QStringLiteral("danceSortMove"), DialogButtonStyle::filled, &route);
        auto* body = new DanceSortBody(suggestions, move, &route);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.dismiss(); });
        // The route carries only the ticked indexes; the suggestions are looked up again after it
        // closes.
        QObject::connect(move, &QPushButton::clicked, &route, [&route, body] { route.close(QVariant(body->ticked())); });
        auto* frame = new ui::AppSheetFrame(LibraryDialogTexts::danceSortTitle(), LibraryDialogTexts::danceSortSubtitle(),
                                            ui::icons::kAutoFixHigh, body, {cancel, move});
        frame->setObjectName(QStringLiteral("danceSortSheet"));
        // The actions are made before the ticks: they come after them in the reading order.
        const QList<QCheckBox*> ticks = body->findChildren<QCheckBox*>();
        // Taking the last element of an empty list is undefined, so without rows only the two
        // buttons are put in order.
        if (!ticks.isEmpty())
            QWidget::setTabOrder(ticks.back(), cancel);
        QWidget::setTabOrder(cancel, move);
        return frame;
    };
    const std::optional<QVariant> value = co_await ui::showAppSheetValue(context, std::move(build));
    // None means that the sheet was left without confirming, as distinct from a confirmed list.
    if (!value)
        co_return std::nullopt;
    QList<DanceSortSuggestion> chosen;
    // Ticks 0 and 2 of three suggestions give the first and the third; an index outside the list
    // is skipped rather than read.
    for (const QVariant& index : value->toList())
        if (index.toInt() >= 0 && index.toInt() < suggestions.size())
            chosen.append(suggestions[index.toInt()]);
    co_return chosen;
}

QCoro::Task<> sortIntoDances(LibraryScreen& screen, QList<DanceSortSuggestion> suggestions)
{
    if (!screen.api())
        co_return;
    const QPointer<LibraryScreen> guard(&screen);
    const std::optional<QList<DanceSortSuggestion>> chosen = co_await showDanceSortSheet(&screen, std::move(suggestions));
    if (!chosen || chosen->isEmpty() || !guard)
        co_return;
    int failed = 0;
    std::exception_ptr lastError;
    // The loop keeps the returned groups alive until it ends, so the reference to a group holds
    // across the wait inside. The groups are moved one after another, one call for each target
    // folder.
    for (const DanceSortGroup& group : danceSortGroups(*chosen)) {
        // If the screen goes between two groups, the remaining ones are not moved; those already
        // done are not undone.
        if (!guard)
            co_return;
        std::optional<std::string> folderId = group.folderId.toStdString();
        const std::optional<LibraryBulkResult> result = co_await guard->actions().moveTracks(group.songs, std::move(folderId));
        if (!result)
            continue;
        failed += int(result->failed().size());
        // A later group without an error does not clear an earlier one, so the notice gives the
        // most recent error there was.
        if (result->lastError())
            lastError = result->lastError();
    }
    // When no failed songs were counted, no notice is shown from here.
    if (failed == 0 || !guard || !guard->canUseRef())
        co_return;
    // The total covers all groups together: of 10 chosen songs, one failure in one group and two
    // in another are shown as 7 of 10.
    const qint64 total = chosen->size();
    ui::showAppSnackBar(guard, AppLocalizations::librarySortPartial(total - failed, total, humanizeError(lastError)),
                        errorNotice());
}

} // namespace fc::screens
