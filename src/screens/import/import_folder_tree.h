#pragma once
// The import sheet's folder choice: the field that shows the chosen folder's path and opens the
// tree, and the tree itself, built afresh each time it opens, with the chosen folder and its
// ancestors expanded.

#include "protocol/track.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

class QVBoxLayout;

namespace fc::screens {

// An outlined field labelled "Folder": a folder glyph, the path on one line cut with an ellipsis,
// and an arrow pointing up while the tree is open (the field then looks focused).
class ImportFolderField final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImportFolderField(QWidget* parent = nullptr);
    void setPath(const QString& path);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    bool m_open = false;
};

// One row of the tree: an indent per level, the expand button's slot, a folder (or home) glyph,
// the name in bold when chosen, and a check mark. A tap picks; the expand button only opens or
// closes the folder.
class ImportTreeRow final : public QAbstractButton {
    Q_OBJECT
public:
    ImportTreeRow(const QString& label, char16_t glyph, int depth, bool selected, QWidget* parent = nullptr);
    // Gives the row its expand button (a folder with folders inside).
    QAbstractButton* addExpandButton(bool expanded);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_label;
    char16_t m_glyph;
    int m_depth;
    bool m_selected;
    QAbstractButton* m_expand = nullptr;
};

class ImportFolderTree final : public QScrollArea {
    Q_OBJECT
public:
    using Pick = std::function<void(const std::optional<std::string>& folderId)>;
    ImportFolderTree(protocol::PtrList<protocol::Folder> folders, std::optional<std::string> chosen, Pick pick,
                     QWidget* parent = nullptr);

    // The rows shown, root row first.
    QList<ImportTreeRow*> rows() const;
    QSize sizeHint() const override;

private:
    void fill();
    void toggle(const std::string& folderId);

    protocol::PtrList<protocol::Folder> m_folders;
    std::optional<std::string> m_chosen;
    Pick m_pick;
    std::unordered_set<std::string> m_expanded;
    std::unordered_map<std::string, QAbstractButton*> m_expandButtons;
    QWidget* m_body;
    QVBoxLayout* m_column;
};

} // namespace fc::screens
