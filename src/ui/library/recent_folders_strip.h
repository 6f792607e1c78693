#pragma once
// One line of chips leading back to folders used lately: the recent folders of the library being
// browsed, newest first, without the folder shown now, excluded folders and folders that no longer
// exist. It only reads the list; picks and library actions record folders elsewhere. With nothing to
// show it hides, so it takes no space.

#include "protocol/track.h"
#include "state/interface_preferences.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QHBoxLayout;

namespace fc::ui {

struct RecentFoldersStripConfig {
    std::optional<std::string> ownerId; // whose library is browsed; none shows nothing
    protocol::PtrList<protocol::Folder> folders;
    std::function<void(const std::string& folderId)> onOpen;
    std::optional<std::string> currentFolderId;
    std::unordered_set<std::string> excludedFolderIds;
    QMargins margins;
};

// The folders the strip shows, in the order of the recent list.
std::vector<const protocol::Folder*> recentFoldersToShow(const std::vector<RecentFolder>& recent,
                                                         const RecentFoldersStripConfig& config);

class RecentFoldersStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChipMaxWidth = 132;

    RecentFoldersStrip(const RecentFoldersNotifier& recent, RecentFoldersStripConfig config, QWidget* parent = nullptr);

    void setConfig(RecentFoldersStripConfig config);

private:
    // What one chip shows.
    struct Chip {
        std::string id;
        QString name;
        std::optional<QString> tooltip;
        bool operator==(const Chip&) const = default;
    };
    void rebuild();

    const RecentFoldersNotifier& m_recent;
    RecentFoldersStripConfig m_config;
    QWidget* m_chips;
    QHBoxLayout* m_chipRow;
    std::vector<Chip> m_shownChips;
};

} // namespace fc::ui
