/*
 * Lets the user choose where songs or folders go, then carries out the selection bar's move. The
 * tree dialog ends by closing its overlay with a QVariant, and the coroutine that opened it turns
 * that value into a PickResult; the other route maps the library source picker's answer to the
 * same type. bulkMove strings the steps together: resolve the selection, await a pick, await the
 * move, then hand the result to finishBulk. Since the screen can go away during either wait, it is
 * held through a QPointer there.
 */
#include "screens/library/dialogs/folder_pickers.h"

#include "l10n/library_dialog_texts.h"
#include "screens/import/import_folder_tree.h"
#include "screens/library/dialogs/library_dialog_parts.h"
#include "screens/library/dialogs/library_dialog_rules.h"
#include "screens/library/library_screen.h"
#include "services/rest/humanize_error.h"
#include "ui/components/icons.h"
#include "ui/layout/retire_widget.h"
#include "ui/overlays/notices.h"
#include "ui/pickers/library_source_picker.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace fc::screens {

using l10n::LibraryDialogTexts;
using protocol::Folder;
using protocol::PtrList;

namespace {

// The folder of a pick travels through the overlay as its id, or as an invalid value for the top level.
QVariant pickValue(const std::optional<std::string>& folderId)
{
    return folderId ? QVariant(QString::fromStdString(*folderId)) : QVariant();
}

// Takes 60% of the window height, kept within 240 to 460: a window 600 high gives 360, one 300
// high gives 240 instead of 180, and one 900 high gives 460 instead of 540.
int treeListHeight(int windowHeight) { return std::clamp(int(windowHeight * 0.6), 240, 460); }

// The visible rows are derived from m_tree and m_expanded and are rebuilt after each toggle, so
// state that must outlast a toggle belongs in the members, not in a row.
class FolderTreePickerDialog final : public DialogColumn {
public:
    FolderTreePickerDialog(ui::ModalOverlay& route, const PtrList<Folder>& folders)
        : DialogColumn(route, LibraryDialogTexts::moveTo(), QStringLiteral("folderTreePicker"))
        , m_tree(folders, OrphanFolders::onTop)
    {
        m_area = new QScrollArea(this);
        m_area->setObjectName(QStringLiteral("folderTreePickerList"));
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setWidgetResizable(true);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Keeps the scroll area itself out of the Tab order, which fill() builds from the rows,
        // their expand buttons and Cancel.
        m_area->setFocusPolicy(Qt::NoFocus);
        m_area->viewport()->setAutoFillBackground(false);
        m_list = new QWidget(m_area);
        m_column = new QVBoxLayout(m_list);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        // fill() inserts rows from index 0, so this stretch stays below them and keeps a short
        // list at the top.
        m_column->addStretch(1);
        m_area->setWidget(m_list);
        m_list->setAutoFillBackground(false); // setWidget turns it on
        body()->addWidget(m_area, 1);
        m_cancel = dialogButton(LibraryDialogTexts::cancel(), QStringLiteral("folderTreeCancel"), DialogButtonStyle::text, this);
        connect(m_cancel, &QPushButton::clicked, this, [this] { this->route().dismiss(); });
        addAction(m_cancel);
        // Has to come last: fill() uses m_list, m_column and m_cancel.
        fill();
    }

    QList<ImportTreeRow*> rows() const { return m_list->findChildren<ImportTreeRow*>(Qt::FindDirectChildrenOnly); }

protected:
    void showEvent(QShowEvent*) override { fitHeight(); }
    void resizeEvent(QResizeEvent* event) override
    {
        DialogColumn::resizeEvent(event);
        fitHeight();
    }

private:
    // Derives the height from the window, not from the dialog's own size, so the resize that
    // setFixedHeight may cause computes the same value again and settles.
    void fitHeight()
    {
        if (window())
            m_area->setFixedHeight(treeListHeight(window()->height()));
    }

    // Replaces the rows with new ones for the current m_expanded, then relinks the Tab order and
    // restores the focus.
    void fill()
    {
        // An expand button rebuilds the rows from inside its own click.
        for (ImportTreeRow* old : rows())
            ui::retireWidget(old);
        // The pressed expand button is retired with its row, so the focus goes to its replacement.
        // On the first fill m_toggled is empty, nothing matches and the focus is left alone.
        QAbstractButton* focusAfter = nullptr;
        QWidget* previous = nullptr;
        // Links each widget to the one before it; the first call just records its widget. With A
        // expandable and B not, the order becomes A, A's expand button, B, Cancel.
        const auto chain = [&previous](QWidget* next) {
            if (previous)
                QWidget::setTabOrder(previous, next);
            previous = next;
        };
        int at = 0;
        for (const TreePickerRow& entry : treePickerRows(m_tree, m_expanded)) {
            auto* row = new ImportTreeRow(entry.label, entry.folderId ? ui::icons::kFolder : ui::icons::kHome, entry.depth, false, m_list);
            row->setCheckable(false);
            chain(row);
            // Captured by value, because the click comes long after `entry` is gone.
            const QVariant value = pickValue(entry.folderId);
            connect(row, &QAbstractButton::clicked, this, [this, value] { route().close(value); });
            if (entry.hasChildren) {
                QAbstractButton* expand = row->addExpandButton(entry.expanded);
                const QString name = entry.label;
                expand->setAccessibleName(entry.expanded ? LibraryDialogTexts::collapse(name) : LibraryDialogTexts::expand(name));
                // Relies on a row with children having a folder id; the top-level row has none and
                // must not be marked as having children.
                const std::string id = *entry.folderId;
                connect(expand, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
                if (m_toggled == id)
                    focusAfter = expand;
                chain(expand);
            }
            m_column->insertWidget(at++, row);
        }
        // The rows are made after the actions: Cancel comes after them in the reading order.
        chain(m_cancel);
        if (focusAfter)
            focusAfter->setFocus(Qt::OtherFocusReason);
    }

    void toggle(const std::string& folderId)
    {
        // erase returns 1 for an expanded folder, which is thereby collapsed, and 0 for a
        // collapsed one, which is then inserted. Ids of expanded folders below a collapsed one
        // stay in the set.
        if (!m_expanded.erase(folderId))
            m_expanded.insert(folderId);
        // Copied before fill(), which looks for this id and retires the button whose click handler
        // owns the string behind `folderId`.
        m_toggled = folderId;
        fill();
    }

    FolderTree m_tree;
    std::unordered_set<std::string> m_expanded;
    std::optional<std::string> m_toggled;
    QPushButton* m_cancel;
    QScrollArea* m_area;
    QWidget* m_list;
    QVBoxLayout* m_column;
};

} // namespace

QCoro::Task<std::optional<PickResult>> showFolderTreePicker(QWidget* context, PtrList<Folder> folders)
{
    ui::ModalOverlay* overlay =
        openLibraryDialog(context, [&](ui::ModalOverlay& route) { return new FolderTreePickerDialog(route, folders); });
    if (!overlay)
        co_return std::nullopt;
    // An empty optional means dismissed, while an optional holding an invalid QVariant means the
    // top level was picked. Testing isValid() alone would merge the two.
    const std::optional<QVariant> value = co_await overlay->closed();
    if (!value)
        co_return std::nullopt;
    co_return PickResult{value->isValid() ? std::optional(value->toString().toStdString()) : std::nullopt};
}

QCoro::Task<std::optional<PickResult>> showDestinationFolderPicker(QWidget* context, PtrList<Folder> candidates,
                                                                   std::optional<std::string> excluding)
{
    // Leaves out the folder being moved and its descendants, since placing a folder inside itself
    // would make a loop.
    PtrList<Folder> offered = withoutSubtree(candidates, excluding);
    co_return co_await showFolderTreePicker(context, std::move(offered));
}

QCoro::Task<std::optional<PickResult>> pickFolderDialog(LibraryScreen& screen, std::optional<std::string> excluding)
{
    // recentFolders is dereferenced below, so the check that follows must stay ahead of it.
    const LibraryActionInputs& in = screen.inputs().actions;
    // The source picker lists the own library's folders: a pick there means nothing in a member's.
    if (!screen.showsOwnLibrary() || !in.library.value() || !in.recentFolders)
        co_return std::nullopt;
    ui::LibrarySourcePickerInputs inputs{in.library, screen.inputs().playlists.playlists, *in.recentFolders, in.connection};
    ui::LibrarySourcePickerConfig config = ui::LibrarySourcePickerConfig::libraryMove(std::move(excluding));
    const std::optional<ui::LibrarySourcePick> pick = co_await ui::showLibrarySourcePicker(&screen, inputs, std::move(config));
    if (!pick)
        co_return std::nullopt;
    if (const auto* folder = std::get_if<ui::LibrarySourcePickFolder>(&*pick))
        co_return PickResult{folder->id};
    co_return std::nullopt;
}

QCoro::Task<> bulkMove(LibraryScreen& screen)
{
    const protocol::Library* library = screen.viewState() ? screen.viewState()->library.get() : nullptr;
    // Resolved before the picker opens, so the songs moved are those selected at that moment. An
    // empty selection opens no picker.
    PtrList<protocol::Track> songs = screen.selection().resolve(library);
    if (songs.empty())
        co_return;
    // After the first co_await, use `guard` instead of `screen`, whose reference may dangle by
    // then.
    const QPointer<LibraryScreen> guard(&screen);
    const std::optional<PickResult> pick = co_await pickFolderDialog(screen);
    if (!pick || !guard)
        co_return;
    // A pick without a folder id is still passed on, as it stands for the top level.
    const std::optional<LibraryBulkResult> result = co_await guard->actions().moveTracks(songs, pick->folderId);
    if (result && guard)
        finishBulk(*guard, *result, LibraryDialogTexts::moved());
}

void finishBulk(LibraryScreen& screen, const LibraryBulkResult& result, const QString& verb)
{
    if (!screen.canUseRef())
        return;
    // Runs before the outcome is examined, so the selection is updated after success and failure
    // alike. With 5 songs and 2 failures, the notice then reports 3 of 5 and the last error.
    screen.selection().settle(result);
    if (result.failed().empty()) {
        ui::showAppSnackBar(&screen, LibraryDialogTexts::bulkDone(verb, result.total()));
        return;
    }
    ui::showAppSnackBar(&screen,
                        LibraryDialogTexts::bulkPartial(verb, result.succeeded(), result.total(), humanizeError(result.lastError())),
                        errorNotice());
}

} // namespace fc::screens
