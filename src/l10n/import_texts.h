#pragma once
// The English texts of the import sheet and of importing from a link: part of the catalogue
// (app_localizations.h holds the rest, with the detected line and the new-folder label), kept apart
// so the import's wording changes without touching every screen that reads the main catalogue.

#include <QString>

namespace fc::l10n {

struct ImportTexts {
    static QString title() { return QStringLiteral("Import from a link"); }
    static QString linkLabel() { return QStringLiteral("Link"); }
    static QString linkHint() { return QStringLiteral("Paste a Spotify, YouTube, Apple Music or Deezer link"); }
    static QString paste() { return QStringLiteral("Paste"); }
    static QString notALink() { return QStringLiteral("Not a Spotify, YouTube, Apple Music or Deezer link"); }
    static QString ownFolderNote() { return QStringLiteral("It gets a folder of its own, named after it."); }
    static QString destination() { return QStringLiteral("Destination"); }
    static QString library() { return QStringLiteral("Library"); }
    static QString queue() { return QStringLiteral("Queue"); }
    static QString folder() { return QStringLiteral("Folder"); }
    static QString newFolder() { return QStringLiteral("New folder"); }
    static QString cancel() { return QStringLiteral("Cancel"); }
    static QString import() { return QStringLiteral("Import"); }
    static QString keepInSync() { return QStringLiteral("Keep in sync with Spotify"); }
    static QString keepInSyncNote()
    {
        return QStringLiteral("Checks Spotify for changes when you open the folder, and when you tap Sync now. Its songs "
                              "follow the playlist, so you can't reorder or remove them here.");
    }
    static QString queueNote() { return QStringLiteral("Added at the end of the queue. Not saved to your library."); }
    static QString expand() { return QStringLiteral("Expand"); }
    static QString collapse() { return QStringLiteral("Collapse"); }
    // The page's entry that opens the sheet.
    static QString fromLinkAction() { return QStringLiteral("Import from a link"); }
    static QString notConfigured(const QString& platform) { return platform + QStringLiteral(" is not configured on the server."); }
};

} // namespace fc::l10n
