#pragma once
// The Synced tab: the shown library's folders that mirror a Spotify playlist, by name. A row shows
// the folder's cover with the Spotify lock badge, its name, its sync status ("Synced 5m ago", "Sync
// failed — tap ⋯ to retry" in the error colour, …) and a "Sync now" button; pressing the row opens
// the folder on the Library tab. With no such folder, the empty-state panel "No synced playlists
// yet" offers "Import a Spotify playlist", disabled while a library operation runs.

#include "actions/library_actions.h"
#include "screens/library/tabs/library_tab_row.h"
#include "state/value_holder.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace fc::ui {
class AppEmptyState;
class ElidedLabel;
class FolderCover;
class GlyphButton;
} // namespace fc::ui

namespace fc::screens {

class SyncedFolderRow final : public LibraryTabRow {
    Q_OBJECT
public:
    SyncedFolderRow(protocol::Ptr<protocol::Folder> folder, std::optional<QString> httpBase, std::function<void()> open,
                    std::function<void()> sync, QWidget* parent = nullptr);

    void setFolder(protocol::Ptr<protocol::Folder> folder, std::optional<QString> httpBase, std::int64_t nowMs);
    const protocol::Ptr<protocol::Folder>& folder() const { return m_folder; }
    ui::GlyphButton* syncButton() const { return m_sync; }
    ui::ElidedLabel* statusLabel() const { return m_status; }
    QString statusText() const;
    bool statusIsError() const;
    // The status line as of `nowMs` (its relative time moves on while the folder stays).
    void showStatusAt(std::int64_t nowMs);

private:
    void applyTheme();

    protocol::Ptr<protocol::Folder> m_folder;
    ui::FolderCover* m_cover;
    ui::ElidedLabel* m_title;
    ui::ElidedLabel* m_status;
    ui::GlyphButton* m_sync;
};

class SyncedSpotifyFoldersList final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const protocol::Ptr<protocol::Folder>&)> open;
        std::function<void(const protocol::Ptr<protocol::Folder>&)> sync;
        std::function<void()> importFromLink;
    };

    // A status line's relative time ("Synced 5m ago") moves on once a minute while the list shows.
    static constexpr Millis kStatusTick{60'000};

    // `status` (the screen's library operations) and `scheduler` must outlive the list.
    SyncedSpotifyFoldersList(Actions actions, const ValueHolder<LibraryOpStatus>& status, Scheduler& scheduler,
                             QWidget* parent = nullptr);
    ~SyncedSpotifyFoldersList() override;

    // Shows the mirrored folders of `library` (none: no folder).
    void setLibrary(const protocol::Ptr<protocol::Library>& library, std::optional<QString> httpBase);
    // Whether the empty list offers to import a playlist: only where the import lands, the own
    // library (the server's import takes no owner).
    void setImportOffered(bool offered);
    const std::vector<SyncedFolderRow*>& rows() const { return m_rows; }
    SyncedFolderRow* rowFor(const std::string& folderId) const;
    ui::AppEmptyState* emptyState() const { return m_empty; }
    QPushButton* importButton() const { return m_import; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followStatus();
    void refreshStatusTimes();

    Actions m_actions;
    const ValueHolder<LibraryOpStatus>& m_status;
    Scheduler& m_scheduler;
    std::unique_ptr<Timer> m_tick;
    QStackedLayout* m_stack;
    QWidget* m_listPage;
    QVBoxLayout* m_column;
    ui::AppEmptyState* m_empty;
    QPushButton* m_import;
    bool m_importOffered = true;
    std::vector<SyncedFolderRow*> m_rows;
    std::vector<QWidget*> m_dividers;
};

} // namespace fc::screens
