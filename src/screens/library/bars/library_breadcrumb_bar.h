#pragma once
// The path to the open folder: a home button ("Library") for the top level, then a chevron and a
// crumb per folder. Every crumb but the last opens its folder; the last, the folder shown, is bold
// and cannot be pressed. The row scrolls sideways and starts from its end, so the open folder stays
// in view however long the path. Absent (no height) at the top level.
//
// Each crumb is one widget per folder id for as long as the path holds that folder (the home button
// for the top level), found through crumbFor: the place where crumbs take drops.

#include "protocol/track.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>

#include <map>
#include <optional>
#include <string>

class QHBoxLayout;

namespace fc::screens {

class LibraryScreen;

// One folder name of the path.
class LibraryCrumb final : public QAbstractButton {
    Q_OBJECT
public:
    LibraryCrumb(const QString& name, QWidget* parent = nullptr);
    const QString& name() const { return m_name; }
    // The last crumb: the folder shown, bold, full-contrast and not pressable.
    void setCurrent(bool current);
    bool current() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return and Enter open the folder as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont crumbFont() const;
    int maxTextWidth() const;
    QString m_name;
    bool m_current = false;
};

class LibraryBreadcrumbBar final : public QScrollArea {
    Q_OBJECT
public:
    explicit LibraryBreadcrumbBar(LibraryScreen& screen, QWidget* parent = nullptr);

    // Follows the path (the folders from the top level down to the open one).
    void setPath(const protocol::PtrList<protocol::Folder>& path);
    // True while a folder is open.
    bool shows() const { return !m_ids.empty(); }
    // The crumb of a folder of the path, or the home button for none; null when not on the path.
    QAbstractButton* crumbFor(const std::optional<std::string>& folderId) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The crumbs were remade (a crumb for a folder id may be another widget now).
    void crumbsChanged();

private:
    // The crumb inside its drop target (made once per crumb widget).
    QWidget* dropTargetFor(const std::optional<std::string>& folderId, QAbstractButton* crumb);

    LibraryScreen& m_screen;
    QWidget* m_row;
    QHBoxLayout* m_line;
    std::vector<std::string> m_ids;
    std::vector<QString> m_names;
    std::map<std::optional<std::string>, QPointer<QAbstractButton>> m_crumbs;
};

} // namespace fc::screens
