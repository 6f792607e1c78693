#pragma once
// The library mode of the library source picker: a folder-by-folder browser over the signed-in
// user's own library with a breadcrumb, the recent folders, the pick-this-folder row, the child
// folders and the songs of the folder shown. It keeps no state of its own: everything is worked out
// again from the library and the sheet's scope and search at every redraw, and a library update
// redraws it at once (a large library's on a worker, the browser showing the value it shows until
// then).

#include "ui/pickers/library_source_picker.h"
#include "util/library/library_tree.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace fc::ui {

class PickerListView;
class RecentFoldersStrip;
class SideScrollArea;

class PickerBrowser final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::string& folderId)> openFolder;
        std::function<void(const std::optional<std::string>& folderId)> openCrumb;
        // The pick-this-folder row: the scope (none: the whole library) and its name.
        std::function<void(const std::optional<std::string>& folderId, const QString& name)> pickFolder;
        std::function<void(const protocol::Ptr<protocol::Track>& track)> pickTrack;
    };

    PickerBrowser(const LibrarySourcePickerInputs& inputs, const LibrarySourcePickerConfig& config, Actions actions,
                  QWidget* parent = nullptr);

    // Shows `scope` (none: the top level) searched with `filter` (lower-cased).
    void browse(std::optional<std::string> scope, QString filter);

    PickerListView* list() const { return m_list; }

    struct View;

private:
    void redraw();
    void redrawOnWorker();
    void show(const protocol::Ptr<protocol::Library>& library, View view);
    void rebuildBreadcrumb(const std::vector<PickerCrumb>& crumbs);

    LibrarySourcePickerInputs m_inputs;
    const LibrarySourcePickerConfig& m_config;
    Actions m_actions;
    std::optional<std::string> m_scope;
    QString m_filter;
    QString m_scopeName;
    std::uint64_t m_views = 0;  // views asked for: only the newest one is shown

    QStackedWidget* m_stack;
    QWidget* m_content;
    QWidget* m_crumbs;
    QHBoxLayout* m_crumbRow;
    std::vector<std::optional<std::string>> m_crumbIds;
    std::vector<QAbstractButton*> m_crumbButtons;
    std::vector<QLabel*> m_crumbChevrons;
    QLabel* m_crumbHere = nullptr;
    SideScrollArea* m_crumbScroll = nullptr;
    RecentFoldersStrip* m_recent;
    PickerListView* m_list;
};

} // namespace fc::ui
