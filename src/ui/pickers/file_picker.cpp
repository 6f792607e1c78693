#include "ui/pickers/file_picker.h"

#include <qcoro/qcorosignal.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace fc::ui {

namespace {

// Opens `dialog` without a nested event loop and completes with its selection, or nothing when it
// was rejected or went away with its window.
QCoro::Task<std::optional<QStringList>> selectionOf(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const auto result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return guard->selectedFiles();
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
    auto* dialog = new QFileDialog(context ? context->window() : nullptr, request.title);
    dialog->setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (const QString filter = filePickerNameFilter(request); !filter.isEmpty())
        dialog->setNameFilter(filter);
    const std::optional<QStringList> paths = co_await selectionOf(dialog);
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    QList<DropItem> files;
    for (const QString& path : *paths)
        files.append(DropItem{path, QFileInfo(path).fileName(), fileByteReader(path)});
    co_return files;
}

QCoro::Task<std::optional<QString>> DialogFilePicker::pickDirectory(QWidget* context, QString title)
{
    auto* dialog = new QFileDialog(context ? context->window() : nullptr, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const std::optional<QStringList> paths = co_await selectionOf(dialog);
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    co_return paths->first();
}

} // namespace fc::ui
