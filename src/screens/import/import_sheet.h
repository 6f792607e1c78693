#pragma once
// The import sheet, "Import from a link": the user pastes a streaming link and chooses where the
// music goes, the room's queue or a folder of the own library (an existing one, the top level, or
// a new folder made for the import). The sheet sends nothing: it closes with an ImportRequest and the
// caller runs the import. It remembers, per user, the library folder the last import went into, so
// the next one starts there.

#include "protocol/track.h"
#include "screens/import/import_rules.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace fc {
class ConnectionController;
class LastImportFolder;
class RoomNotifier;
} // namespace fc
namespace fc::ui {
class AppSegmentedChoice;
class GlyphButton;
class ModalOverlay;
class PlanSwitch;
} // namespace fc::ui

namespace fc::screens {

class ImportFolderField;
class ImportFolderTree;

// What the sheet reads: the room (a queue import needs one), the session (the signed-in user), the
// remembered folders, and the clipboard's plain text (none when it cannot be read).
struct ImportSheetInputs {
    RoomNotifier& room;
    ConnectionController& connection;
    LastImportFolder& lastImportFolder;
    std::function<QCoro::Task<std::optional<QString>>()> readClipboard;
};

// The clipboard's plain text, read from the application's clipboard.
QCoro::Task<std::optional<QString>> readSystemClipboard();

// Opens the sheet over `context`'s window, starting at the remembered folder when offered, else at
// `preselect`, else at the top level. With `initialLink` the field starts with it (and the clipboard
// is not read); else, with `readClipboard`, a recognised link on the clipboard is pasted into the
// still empty field. Completes with the request, or none when cancelled or dismissed (or when
// `context` went away before the sheet could open).
QCoro::Task<std::optional<ImportRequest>> showImportSheet(QWidget* context, ImportSheetInputs inputs,
                                                          std::optional<std::string> preselect,
                                                          protocol::PtrList<protocol::Folder> folders,
                                                          std::optional<QString> initialLink, bool readClipboard);

// The sheet's body; public for the tests that drive it.
class ImportSheetBody final : public QWidget {
    Q_OBJECT
public:
    ImportSheetBody(protocol::PtrList<protocol::Folder> folders, std::optional<std::string> preselect,
                    std::optional<QString> initialLink, std::optional<QString> roomId, QWidget* parent = nullptr);

    const ImportSheetState& state() const { return m_state; }
    bool canImport() const;
    ImportRequest request() const;

    // Puts a recognised link (trimmed) into the field, replacing its text; anything else changes
    // nothing. With `onlyIfEmpty` a field the user has typed into keeps its text.
    void paste(const QString& clipboard, bool onlyIfEmpty);

    QLineEdit* linkField() const { return m_link; }
    QWidget* firstFocus() const;
    // The last control of the body in reading order, before the sheet's actions.
    QWidget* lastFocus() const;

signals:
    // The state changed in a way the sheet's Import button follows.
    void changed();
    // The link field's done key while Import is enabled.
    void submitted();
    // "Paste" was pressed.
    void pasteRequested();

private:
    void refresh();
    void setTreeOpen(bool open);
    void setNewFolderOpen(bool open);

    protocol::PtrList<protocol::Folder> m_folders;
    std::optional<QString> m_roomId;
    ImportSheetState m_state;
    QLineEdit* m_link;
    ui::GlyphButton* m_paste;
    QLabel* m_error;
    QWidget* m_detected;
    QLabel* m_detectedDot;
    QLabel* m_detectedText;
    ui::AppSegmentedChoice* m_destination;
    QWidget* m_librarySide;
    ImportFolderField* m_folderField;
    ImportFolderTree* m_tree = nullptr;
    QVBoxLayout* m_treeSlot;
    QPushButton* m_newFolderButton;
    QWidget* m_newFolderRow;
    QLabel* m_newFolderLabel;
    QLineEdit* m_newFolder;
    QWidget* m_syncRow;
    ui::PlanSwitch* m_sync;
    QLabel* m_queueNote;
};

} // namespace fc::screens
