#pragma once
// The library screen's fixed parts: what shows while no library can (the skeleton, the sign-in
// line, the error of a library that failed, with the way back to the own), the note under the
// Library tab outside a room, and the folder-switch zoom that plays when the open folder changes.

#include "screens/library/library_screen_rules.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace fc::ui {
class Animation;
}

namespace fc::screens {

// The message for a library that could not be fetched: the stopped-sharing line for a member who no
// longer shares, else the failure's humanized text.
QString viewedLibraryErrorText(const std::exception_ptr& error);

// Centred within 360 wide: a folder-off icon, the message and "Back to my library".
class ViewedLibraryError final : public QWidget {
    Q_OBJECT
public:
    ViewedLibraryError(const QString& message, std::function<void()> back, QWidget* parent = nullptr);
};

// What stands in for the library: the error, 8 pulsing rows, or "Sign in to view your library.".
QWidget* makeLibraryPlaceholder(LibraryPlaceholder kind, const std::exception_ptr& error, std::function<void()> back,
                                QWidget* parent);

// A bordered note: "Start or join a room to queue songs.", with "Rooms" when `rooms` is given (the
// page, which it pops).
class NoRoomQueueNotice final : public QWidget {
    Q_OBJECT
public:
    NoRoomQueueNotice(std::function<void()> rooms, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Chains the keyboard focus through the controls under `root` in reading order: siblings top to
// bottom, then left to right, each before what it holds; hidden and disabled controls are skipped.
// Parts rebuilt later would otherwise come last, wherever they sit.
void orderTabChainByReading(QWidget* root);

// Holds the open folder's view; a new one zooms in for 360 ms from the alignment the screen computed,
// drawn over the switcher while it grows.
class FolderSwitcher final : public QWidget {
    Q_OBJECT
public:
    explicit FolderSwitcher(QWidget* parent = nullptr);
    ~FolderSwitcher() override;

    // Replaces the view (the old one goes at once) and zooms the new one in from `alignment`.
    void switchTo(QWidget* view, QPointF alignment, bool animate);
    QWidget* view() const { return m_view; }
    bool isZooming() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Zoom;
    QPointer<QWidget> m_view;
    QPointer<Zoom> m_zoom;
    std::unique_ptr<ui::Animation> m_animation;
};

} // namespace fc::screens
