#include "ui/pickers/file_picker.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <memory>

namespace fc::ui {

namespace {

// Waits for a file dialog opened with open() (no nested event loop) and owns it for the wait.
// Completes with the selection when the dialog is accepted, and with nothing when it is rejected
// or goes away with its window. The selection is read while `finished` is emitted, before anything
// can delete the dialog; the waiting coroutine then resumes on a later turn of the event loop, so
// it never runs inside the dialog's own signal. The dialog is deleted once the wait is over, or
// when the waiting coroutine is dropped first.
class DialogSelection {
public:
    explicit DialogSelection(QFileDialog* dialog)
        : m_state(std::make_shared<State>())
    {
        m_state->dialog = dialog;
        const std::weak_ptr<State> weak = m_state;
        m_state->finished = QObject::connect(dialog, &QDialog::finished, [weak, dialog](int result) {
            std::optional<QStringList> selection;
            if (result == QDialog::Accepted)
                selection = dialog->selectedFiles();
            settle(weak, std::move(selection));
        });
        m_state->destroyed = QObject::connect(dialog, &QObject::destroyed, [weak] { settle(weak, std::nullopt); });
        dialog->open();
    }
    ~DialogSelection()
    {
        if (!m_state)
            return;
        m_state->awaiting = {};
        release(*m_state);
    }
    DialogSelection(DialogSelection&&) noexcept = default;
    DialogSelection& operator=(DialogSelection&&) = delete;

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> awaiting) { m_state->awaiting = awaiting; }
    std::optional<QStringList> await_resume() { return std::move(m_state->selection); }

private:
    struct State {
        QPointer<QFileDialog> dialog;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        std::coroutine_handle<> awaiting;
        std::optional<QStringList> selection;
        bool done = false;
    };

    static void release(State& state)
    {
        QObject::disconnect(state.finished);
        QObject::disconnect(state.destroyed);
        if (QFileDialog* dialog = state.dialog.data()) {
            state.dialog.clear();
            dialog->hide();
            dialog->deleteLater();
        }
    }

    static void settle(const std::weak_ptr<State>& weak, std::optional<QStringList> selection)
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->done)
            return;
        state->done = true;
        state->selection = std::move(selection);
        release(*state);
        if (!state->awaiting)
            return;
        // Resumed from the event loop, not from inside the dialog's emission; a waiter that was
        // dropped meanwhile is not resumed (its handle is cleared with the state).
        QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] {
            if (const std::shared_ptr<State> waiting = weak.lock(); waiting && waiting->awaiting)
                std::exchange(waiting->awaiting, {}).resume();
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

// A dialog of the Qt file dialog's own widgets: the same dialog, and the same way through it, on
// every desktop (a platform dialog may hold its selection out of reach of the screen's keys and of
// assistive technology, and does not exist at all on a headless display).
QFileDialog* makeDialog(QWidget* context, const QString& title)
{
    auto* dialog = new QFileDialog(context ? context->window() : nullptr, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setObjectName(QStringLiteral("filePickerDialog"));
    return dialog;
}

} // namespace

QString filePickerNameFilter(const FilePickRequest& request)
{
    if (request.extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString& extension : request.extensions)
        patterns << QStringLiteral("*.") + extension;
    return request.filterName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<QList<DropItem>>> DialogFilePicker::pickFiles(QWidget* context, FilePickRequest request)
{
    QFileDialog* dialog = makeDialog(context, request.title);
    dialog->setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (const QString filter = filePickerNameFilter(request); !filter.isEmpty())
        dialog->setNameFilter(filter);
    const std::optional<QStringList> paths = co_await DialogSelection(dialog);
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    QList<DropItem> files;
    for (const QString& path : *paths)
        files.append(DropItem{path, QFileInfo(path).fileName(), fileByteReader(path)});
    co_return files;
}

QCoro::Task<std::optional<QString>> DialogFilePicker::pickDirectory(QWidget* context, QString title)
{
    QFileDialog* dialog = makeDialog(context, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const std::optional<QStringList> paths = co_await DialogSelection(dialog);
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    co_return paths->first();
}

} // namespace fc::ui
