#pragma once
// The system's file picker as a seam: screens ask for audio files (by extension, several or one)
// or for a folder and get the picked items, or nothing when the user cancels. The real picker is a
// non-modal QFileDialog opened over the asking widget's window (no nested event loop); tests hand
// screens a recording double that answers as scripted.

#include "util/library/drop_tree.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace fc::ui {

struct FilePickRequest {
    QString title;
    // Offered extensions without the leading dot ("mp3"); empty offers every file.
    QStringList extensions = {};
    // The name of the extensions' filter line ("Audio files").
    QString filterName = {};
    bool allowMultiple = true;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The picked files (each with its path, its file name and a reader of its bytes), or nothing
    // when cancelled. `context` is the widget that asks (its window parents the dialog).
    virtual QCoro::Task<std::optional<QList<DropItem>>> pickFiles(QWidget* context, FilePickRequest request) = 0;
    // The picked folder's path, or nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickDirectory(QWidget* context, QString title) = 0;
};

// The system picker: a QFileDialog opened with open(), completing when it closes.
class DialogFilePicker final : public FilePicker {
public:
    QCoro::Task<std::optional<QList<DropItem>>> pickFiles(QWidget* context, FilePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickDirectory(QWidget* context, QString title) override;
};

// The name filter of a request: "Audio files (*.mp3 *.m4a)"; empty when every file is offered.
QString filePickerNameFilter(const FilePickRequest& request);

} // namespace fc::ui
