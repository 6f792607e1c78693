/*
 * Shows the import sheet, waits for it to close and returns the settled request, or nullopt if
 * there is none. showImportSheet first works out the room, the user and the starting folder, then
 * puts an ImportSheetBody into a frame with Cancel and Import. The body holds one
 * ImportSheetState: the handlers of its controls write to it and call refresh(), which derives the
 * visible parts from it and emits changed(), and that updates the Import button. Clipboard reads
 * run detached and come back through paste(). After a confirmed library import, the chosen folder
 * is stored for the next opening.
 */
#include "screens/import/import_sheet.h"

#include "l10n/app_localizations.h"
#include "l10n/import_texts.h"
#include "screens/home/room_parts.h"
#include "screens/import/import_folder_tree.h"
#include "session/connection_controller.h"
#include "state/last_import_folder.h"
#include "state/room_notifier.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/retire_widget.h"
#include "ui/overlays/app_sheet.h"
#include "ui/plan/plan_controls.h"
#include "util/detached_task.h"
#include "util/library/folder_tree.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::ImportTexts;

namespace {

// Gives "#AARRGGBB", the order Qt style sheets read, so the alpha is kept: 0xff112233 becomes
// "#ff112233".
QString cssColor(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

QLabel* mutedLabel(const QString& text, const ui::TextStyle& style, quint32 argb, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    label->setWordWrap(true);
    // Some of these labels show folder names, which must appear as typed and not be read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(argb)));
    return label;
}

} // namespace

QCoro::Task<std::optional<QString>> readSystemClipboard()
{
    // Nothing is awaited here; the function is a coroutine so that it has the form of reader that
    // pasteInto takes.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        co_return std::nullopt;
    co_return clipboard->text(QClipboard::Clipboard);
}

// ---- the body ----

ImportSheetBody::ImportSheetBody(protocol::PtrList<protocol::Folder> folders, std::optional<std::string> preselect,
                                 std::optional<QString> initialLink, std::optional<QString> roomId, QWidget* parent)
    : QWidget(parent)
    , m_folders(std::move(folders))
    , m_roomId(std::move(roomId))
{
    setObjectName(QStringLiteral("importSheetBody"));
    // Set before the widgets are made: the link field takes its first text from here, and the
    // refresh() at the end shows the rest.
    m_state.url = initialLink.value_or(QString());
    m_state.folderId = std::move(preselect);
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 8);
    column->setSpacing(8);

    // The link.
    column->addWidget(mutedLabel(ImportTexts::linkLabel(), theme.text.bodySmall, theme.colors.onSurfaceVariant, this));
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(4);
    m_link = new QLineEdit(m_state.url, this);
    m_link->setObjectName(QStringLiteral("importLink"));
    m_link->setAccessibleName(ImportTexts::linkLabel());
    m_link->setPlaceholderText(ImportTexts::linkHint());
    m_link->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    linkRow->addWidget(m_link, 1);
    m_paste = new ui::GlyphButton(ui::icons::kContentPaste, ImportTexts::paste(), ui::GlyphButtonLook::toolbar(), this);
    m_paste->setObjectName(QStringLiteral("importPaste"));
    linkRow->addWidget(m_paste);
    column->addLayout(linkRow);
    m_error = mutedLabel(QString(), theme.text.bodySmall, theme.colors.error, this);
    m_error->setObjectName(QStringLiteral("importLinkError"));
    column->addWidget(m_error);

    // What the link was recognised as.
    m_detected = new QWidget(this);
    auto* detected = new QHBoxLayout(m_detected);
    detected->setContentsMargins(4, 0, 0, 0);
    detected->setSpacing(8);
    m_detectedDot = new QLabel(m_detected);
    // With the 4 pixel radius that refresh() sets, the 8 pixel square becomes a round dot.
    m_detectedDot->setFixedSize(8, 8);
    detected->addWidget(m_detectedDot, 0, Qt::AlignTop | Qt::AlignHCenter);
    m_detectedText = mutedLabel(QString(), theme.text.bodySmall, theme.colors.onSurfaceVariant, m_detected);
    m_detectedText->setObjectName(QStringLiteral("importDetected"));
    detected->addWidget(m_detectedText, 1);
    column->addWidget(m_detected);

    // Where it goes.
    m_destination = new ui::AppSegmentedChoice({{ImportTexts::library(), int(ImportDestination::library), std::nullopt},
                                                {ImportTexts::queue(), int(ImportDestination::queue), std::nullopt}},
                                               int(ImportDestination::library), this);
    m_destination->setObjectName(QStringLiteral("importDestination"));
    m_destination->setAccessibleName(ImportTexts::destination());
    // Segment 1 is the queue, the second entry in the list above; the index has to follow if the
    // order changes. The room id is fixed at construction, so this is decided once.
    m_destination->segment(1)->setEnabled(m_roomId.has_value());
    column->addWidget(m_destination);
    connect(m_destination, &ui::AppSegmentedChoice::chosen, this, [this](const QVariant& value) {
        const auto destination = ImportDestination(value.toInt());
        // Keeps the state off the queue without a room even if the signal arrives despite the
        // disabled segment.
        if (destination == ImportDestination::queue && !m_roomId)
            return;
        m_state.destination = destination;
        refresh();
    });

    // Holds the folder field, the tree, the new folder controls and the sync row, so that
    // refresh() can hide them together when the queue is chosen.
    m_librarySide = new QWidget(this);
    auto* library = new QVBoxLayout(m_librarySide);
    library->setContentsMargins(0, 8, 0, 0);
    library->setSpacing(8);
    m_folderField = new ImportFolderField(m_librarySide);
    library->addWidget(m_folderField);
    connect(m_folderField, &QAbstractButton::clicked, this, [this] { setTreeOpen(!m_state.treeOpen); });
    // An empty layout that keeps the tree's place between the folder field and the new folder
    // button; setTreeOpen fills it.
    m_treeSlot = new QVBoxLayout;
    m_treeSlot->setContentsMargins(0, 0, 0, 0);
    library->addLayout(m_treeSlot);

    m_newFolderButton = room_parts::glyphButton(ImportTexts::newFolder(), ui::icons::kCreateNewFolder, QStringLiteral("text"),
                                                false, m_librarySide);
    m_newFolderButton->setObjectName(QStringLiteral("importNewFolderButton"));
    library->addWidget(m_newFolderButton, 0, Qt::AlignLeft);
    connect(m_newFolderButton, &QAbstractButton::clicked, this, [this] { setNewFolderOpen(true); });
    m_newFolderRow = new QWidget(m_librarySide);
    auto* newFolder = new QVBoxLayout(m_newFolderRow);
    newFolder->setContentsMargins(0, 0, 0, 0);
    newFolder->setSpacing(4);
    m_newFolderLabel = mutedLabel(QString(), theme.text.bodySmall, theme.colors.onSurfaceVariant, m_newFolderRow);
    newFolder->addWidget(m_newFolderLabel);
    auto* newFolderLine = new QHBoxLayout;
    newFolderLine->setSpacing(4);
    m_newFolder = new QLineEdit(m_newFolderRow);
    m_newFolder->setObjectName(QStringLiteral("importNewFolder"));
    newFolderLine->addWidget(m_newFolder, 1);
    auto* closeNewFolder = new ui::GlyphButton(ui::icons::kClose, ImportTexts::cancel(), ui::GlyphButtonLook::toolbar(), m_newFolderRow);
    closeNewFolder->setObjectName(QStringLiteral("importNewFolderClose"));
    newFolderLine->addWidget(closeNewFolder);
    newFolder->addLayout(newFolderLine);
    library->addWidget(m_newFolderRow);
    connect(closeNewFolder, &QAbstractButton::clicked, this, [this] { setNewFolderOpen(false); });
    connect(m_newFolder, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.newFolderName = text;
        refresh();
    });

    m_syncRow = new QWidget(m_librarySide);
    m_syncRow->setObjectName(QStringLiteral("importSyncRow"));
    auto* syncLine = new QHBoxLayout(m_syncRow);
    syncLine->setContentsMargins(0, 4, 0, 0);
    syncLine->setSpacing(12);
    auto* syncTexts = new QVBoxLayout;
    syncTexts->setSpacing(2);
    syncTexts->addWidget(mutedLabel(ImportTexts::keepInSync(), theme.text.bodyLarge, theme.colors.onSurface, m_syncRow));
    syncTexts->addWidget(mutedLabel(ImportTexts::keepInSyncNote(), theme.text.bodySmall, theme.colors.onSurfaceVariant, m_syncRow));
    syncLine->addLayout(syncTexts, 1);
    m_sync = new ui::PlanSwitch(m_syncRow);
    m_sync->setObjectName(QStringLiteral("importKeepInSync"));
    m_sync->setCheckable(true);
    m_sync->setAccessibleName(ImportTexts::keepInSync());
    m_sync->setAccessibleDescription(ImportTexts::keepInSyncNote());
    syncLine->addWidget(m_sync, 0, Qt::AlignVCenter);
    library->addWidget(m_syncRow);
    // Listens to clicked, not toggled: refresh() calls setChecked, which can emit toggled but not
    // clicked, so the handler does not set itself off.
    connect(m_sync, &QAbstractButton::clicked, this, [this] {
        m_state.keepInSync = !m_state.keepInSync;
        refresh();
    });
    column->addWidget(m_librarySide);

    m_queueNote = mutedLabel(ImportTexts::queueNote(), theme.text.bodyMedium, theme.colors.onSurfaceVariant, this);
    m_queueNote->setObjectName(QStringLiteral("importQueueNote"));
    column->addWidget(m_queueNote);

    // Connected after the widgets are built, since refresh() touches nearly all of them.
    connect(m_link, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.url = text;
        refresh();
    });
    connect(m_link, &QLineEdit::returnPressed, this, [this] {
        // The Enter key does not pass through the Import button, so its condition has to be
        // checked here as well.
        if (canImport())
            emit submitted();
    });
    connect(m_paste, &QAbstractButton::clicked, this, &ImportSheetBody::pasteRequested);
    // Hidden directly instead of through setNewFolderOpen(false), which would also move the focus
    // to the new folder button.
    m_newFolderRow->hide();
    refresh();
}

QWidget* ImportSheetBody::firstFocus() const { return m_link; }

// The last control in the body, returned even while its row is hidden, because the sheet sets the
// tab order just once, when it is built.
QWidget* ImportSheetBody::lastFocus() const { return m_sync; }

bool ImportSheetBody::canImport() const { return importEnabled(m_state, m_roomId); }

ImportRequest ImportSheetBody::request() const { return buildImportRequest(m_state, m_roomId); }

void ImportSheetBody::paste(const QString& clipboard, bool onlyIfEmpty)
{
    const std::optional<QString> text = importPasteText(clipboard);
    if (!text)
        return;
    // Judged when the clipboard text arrives, not when the read began: a link typed in the
    // meantime is kept. The paste button passes false and replaces what is there.
    if (onlyIfEmpty && !m_link->text().trimmed().isEmpty())
        return;
    m_link->setText(*text); // textChanged refreshes
}

void ImportSheetBody::setTreeOpen(bool open)
{
    m_state.treeOpen = open;
    // An open tree goes in either case, so opening twice does not leave two. It is retired, not
    // deleted, because a pick gets here from inside a click on one of the tree's own rows.
    if (m_tree) {
        ui::retireWidget(m_tree);
        m_tree = nullptr;
    }
    if (open) {
        // Built afresh at each opening, expanded down to the chosen folder.
        m_tree = new ImportFolderTree(m_folders, m_state.folderId, [this](const std::optional<std::string>& id) {
            // Stored before the tree closes, because closing calls refresh(), which reads the
            // folder for the path it shows.
            m_state.folderId = id;
            setTreeOpen(false);
            // The picked row had the focus and goes away with the tree, so the focus returns to
            // the field that opened it.
            m_folderField->setFocus(Qt::OtherFocusReason);
        }, m_librarySide);
        m_treeSlot->addWidget(m_tree);
        setTabOrder(m_folderField, m_tree);
    }
    refresh();
}

void ImportSheetBody::setNewFolderOpen(bool open)
{
    // Set first: clear() below can emit textChanged, whose handler calls refresh() in the middle
    // of this function and must already find the new value.
    m_state.newFolderOpen = open;
    if (!open) {
        // Closing discards the name, so the field is blank when opened again. An open blank field
        // keeps Import disabled until a name is typed or the field is closed.
        m_newFolder->clear();
        m_state.newFolderName.clear();
    }
    m_newFolderButton->setVisible(!open);
    m_newFolderRow->setVisible(open);
    refresh();
    // The focus moves last, once the target has been made visible, since a hidden widget cannot
    // take it.
    if (open)
        m_newFolder->setFocus(Qt::OtherFocusReason);
    else
        m_newFolderButton->setFocus(Qt::OtherFocusReason);
}

void ImportSheetBody::refresh()
{
    // Works one way, from m_state to the widgets. It does not write the text of the two input
    // fields: that would disturb the cursor while typing and call this function again through
    // textChanged.
    const std::optional<ImportLink> link = parseImportUrl(m_state.url);
    const std::optional<QString> error = importLinkError(m_state.url);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_link->setAccessibleDescription(error.value_or(QString()));
    m_link->setProperty("error", error.has_value());
    m_detected->setVisible(link.has_value());
    // Without a link the row is hidden and keeps its old text and dot, which are replaced before
    // it shows again.
    if (link) {
        m_detectedText->setText(importDetectedText(*link, m_state.destination));
        m_detectedDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                                         .arg(cssColor(importPlatformDotColor(link->platform))));
    }
    m_destination->setSelected(int(m_state.destination));
    const bool library = m_state.destination == ImportDestination::library;
    m_librarySide->setVisible(library);
    m_queueNote->setVisible(!library);
    // The same path serves the field and the new folder label, as a new folder is made inside the
    // chosen one.
    const QString path = folderPathText(m_folders, m_state.folderId);
    m_folderField->setPath(path);
    m_folderField->setOpen(m_state.treeOpen);
    m_newFolderLabel->setText(AppLocalizations::importNewFolderLabel(path));
    m_newFolder->setAccessibleName(m_newFolderLabel->text());
    // Hiding the row does not reset the choice: switched on for a playlist, it is on again when a
    // playlist link returns. buildImportRequest leaves it out for other links.
    m_syncRow->setVisible(offersKeepInSync(link));
    m_sync->setChecked(m_state.keepInSync);
    // The sheet grows with what it shows (the tree, the new folder field): its frame asks the
    // overlay for room again, as the scroll area around the body does not pass that on.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        // Stops at the nearest frame. While the constructor runs for a body without a parent, the
        // walk finds none and does nothing.
        if (auto* frame = qobject_cast<ui::AppSheetFrame*>(up)) {
            frame->bodyArea()->updateGeometry();
            frame->updateGeometry();
            break;
        }
    }
    // Comes last, so that listeners find the widgets and the state in agreement. It is sent on
    // each refresh, even if nothing differs.
    emit changed();
}

// ---- the sheet ----

namespace {

// The sheet's frame and actions around a body; the Import button follows the body's state.
QWidget* buildImportSheet(ui::SheetRoute& route, ImportSheetBody* body)
{
    QPushButton* cancel = room_parts::glyphButton(ImportTexts::cancel(), std::nullopt, QStringLiteral("text"), false, &route);
    cancel->setObjectName(QStringLiteral("importCancel"));
    QPushButton* submit = room_parts::glyphButton(ImportTexts::import(), std::nullopt, QString(), false, &route);
    submit->setObjectName(QStringLiteral("importSubmit"));
    const auto follow = [body, submit] { submit->setEnabled(body->canImport()); };
    // The button is the connection's context, so the handler stops with it and does not use a
    // deleted button.
    QObject::connect(body, &ImportSheetBody::changed, submit, follow);
    // The body's constructor sent its changed() before this connection existed, so the button's
    // first state is set by hand.
    follow();
    // The request is built at the moment of closing, from the state as it then is. Capturing the
    // route by reference works because the route is also the context of both connections.
    const auto close = [&route, body] { route.close(QVariant::fromValue(body->request())); };
    QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.dismiss(); });
    QObject::connect(submit, &QAbstractButton::clicked, &route, close);
    QObject::connect(body, &ImportSheetBody::submitted, &route, close);
    auto* frame = new ui::AppSheetFrame(ImportTexts::title(), std::nullopt, ui::icons::kLink, body, {cancel, submit}, &route);
    frame->setObjectName(QStringLiteral("importSheet"));
    // The actions were made before the body joined the window: Tab reaches them after the body.
    QWidget::setTabOrder(body->lastFocus(), cancel);
    QWidget::setTabOrder(cancel, submit);
    return frame;
}

QCoro::Task<> pasteInto(QPointer<ImportSheetBody> body, std::function<QCoro::Task<std::optional<QString>>()> read,
                        bool onlyIfEmpty)
{
    if (!read)
        co_return;
    // The sheet can close while the read is under way; the QPointer is then null and the text is
    // dropped. The parameters are taken by value because the coroutine outlives the call that
    // started it.
    const std::optional<QString> text = co_await read();
    if (body && text)
        body->paste(*text, onlyIfEmpty);
}

} // namespace

QCoro::Task<std::optional<ImportRequest>> showImportSheet(QWidget* context, ImportSheetInputs inputs,
                                                          std::optional<std::string> preselect,
                                                          protocol::PtrList<protocol::Folder> folders,
                                                          std::optional<QString> initialLink, bool readClipboard)
{
    // The context widget can be destroyed while the remembered folder is being read, so it is
    // watched and checked again before the sheet is shown on it.
    const QPointer<QWidget> guard(context);
    std::optional<QString> roomId;
    // Room and user are read once, here. A change while the sheet is open does not alter what it
    // offers or under whose id the folder is stored.
    if (const auto& room = inputs.room.value())
        roomId = QString::fromStdString(room->id());
    std::optional<std::string> userId;
    if (const auto& user = inputs.connection.value().user())
        userId = user->id();

    std::optional<std::string> remembered;
    if (userId) {
        try {
            std::string id = *userId; // a named value: awaited calls take no temporaries
            remembered = co_await inputs.lastImportFolder.get(std::move(id));
        } catch (...) {
            remembered.reset(); // a store that cannot be read remembers nothing
        }
    }
    std::optional<std::string> start = importPreselection(remembered, preselect, folders);
    if (!guard)
        co_return std::nullopt;

    // A link handed in by the caller wins over the clipboard, which is then not read on opening.
    const bool pasteOnOpen = readClipboard && !initialLink;
    // Capturing by reference relies on these locals staying in the coroutine's frame while the
    // sheet is awaited. The paste handler can run later than the builder, so it takes its own
    // copies.
    auto builder = [&](ui::SheetRoute& route) -> QWidget* {
        auto* body = new ImportSheetBody(folders, start, initialLink, roomId);
        QObject::connect(body, &ImportSheetBody::pasteRequested, body, [body, read = inputs.readClipboard] {
            startDetached(pasteInto(body, read, false), QStringLiteral("import paste"));
        });
        QWidget* frame = buildImportSheet(route, body);
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        // Once the sheet is on screen: focus given to a widget not yet shown does not stay.
        if (!initialLink)
            QTimer::singleShot(0, body->firstFocus(), [field = body->firstFocus()] { field->setFocus(Qt::OtherFocusReason); });
        // The read may finish after the user has begun to type, so this paste fills an empty field
        // only.
        if (pasteOnOpen)
            startDetached(pasteInto(body, inputs.readClipboard, true), QStringLiteral("import paste on open"));
        return frame;
    };
    const std::optional<ImportRequest> request = co_await ui::showAppSheet<ImportRequest>(context, builder);
    if (!request)
        co_return std::nullopt;
    // An import to the queue leaves the remembered folder as it was, and without a user there is
    // no id to store it under.
    if (const auto* library = std::get_if<ImportTargetLibrary>(&request->target); library && userId) {
        std::optional<std::string> folder;
        // The top level is stored as nullopt. If a new folder was named, the folder it goes into
        // is stored, not the new one.
        if (library->folderId)
            folder = library->folderId->toStdString();
        std::string id = *userId;
        try {
            co_await inputs.lastImportFolder.set(std::move(id), std::move(folder));
        } catch (...) {
            // The earlier value stays; the import itself goes on.
        }
    }
    // The caller gets the request only after the attempt to store the folder has ended, whether it
    // succeeded or not.
    co_return request;
}

} // namespace fc::screens
