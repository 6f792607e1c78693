#pragma once
// Texts of dragging songs and folders inside the library.

#include <QString>

namespace fc::l10n {

struct LibraryDragTexts {
    static QString yourLibrary() { return QStringLiteral("your library"); }
    static QString memberLibrary(const QString& name) { return QStringLiteral("%1\u2019s library").arg(name); }
    static QString theirLibrary() { return QStringLiteral("their library"); }
    // The libraries "Copy to…" offers.
    static QString yourLibraryEntry() { return QStringLiteral("Your library"); }
    static QString membersLibraryEntry() { return QStringLiteral("A member\u2019s library"); }
    static QString copiedTo(const QString& label) { return QStringLiteral("Copied to %1").arg(label); }
    static QString alreadyIn(const QString& label) { return QStringLiteral("Already in %1").arg(label); }
    // The trash as assistive technology names it.
    static QString trash() { return QStringLiteral("Trash: drop here to delete"); }
    static QString crumbTarget(const QString& name) { return QStringLiteral("%1: drop here to move up").arg(name); }
};

} // namespace fc::l10n
