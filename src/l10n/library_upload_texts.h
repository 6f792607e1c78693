#pragma once
// The texts of files brought into the library: dropped from the desktop or picked in the system's
// file and folder pickers, the notices about what was queued, and the upload and busy chips over
// the browse view.

#include <QString>

namespace fc::l10n {

struct LibraryUploadTexts {
    // "Queued 1 upload.", "Queued 3 uploads into Tango."
    static QString queuedUploads(int count, const QString& folderName = {})
    {
        QString text = QStringLiteral("Queued ") + QString::number(count) + (count == 1 ? QStringLiteral(" upload") : QStringLiteral(" uploads"));
        if (!folderName.isEmpty())
            text += QStringLiteral(" into ") + folderName;
        return text + QStringLiteral(".");
    }
    static QString noAudioInDrop() { return QStringLiteral("No audio files in the drop — nothing to upload."); }
    static QString noAudioInFolder() { return QStringLiteral("No audio files in that folder — nothing to upload."); }
    static QString pickFilesTitle() { return QStringLiteral("Upload files"); }
    static QString pickFolderTitle() { return QStringLiteral("Import folder"); }
    static QString audioFilter() { return QStringLiteral("Audio files"); }
    // The upload chip.
    static QString uploadedOf(int completed, int total) { return QStringLiteral("Uploaded %1 of %2").arg(completed).arg(total); }
    static QString alreadyInLibrary(int duplicates) { return QStringLiteral(" · %1 already in library").arg(duplicates); }
    static QString failedCount(int failed) { return QStringLiteral(" · %1 failed").arg(failed); }
    static QString uploadingOf(int current, int total) { return QStringLiteral("Uploading %1 / %2").arg(current).arg(total); }
    static QString uploadingName(const QString& name) { return QStringLiteral(" · ") + name; }
    static QString retryFailed() { return QStringLiteral("Retry failed uploads"); }
    static QString dismiss() { return QStringLiteral("Dismiss"); }
    // The busy chip without a progress text.
    static QString working() { return QStringLiteral("Working…"); }
};

} // namespace fc::l10n
