#pragma once
// The split button that adds a random song from a source (a folder, the whole library or a
// playlist) to the room's queue: its main half plays one next, its arrow half opens a menu with both
// ways (next, or at the end of the queue). The compact form is one icon button that opens the menu.
// The button knows neither the room nor the source: the owner gives the two actions and the name.

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace fc::ui {

struct RandomSongButtonConfig {
    std::function<void()> onPlayNext;
    std::function<void()> onAddToQueue;
    std::optional<QString> sourceName; // none: the whole library
    bool compact = false;
};

// "Play a random song next", or "Play a random song from <name> next".
QString randomSongMainLabel(const std::optional<QString>& sourceName);

class RandomSongButton final : public QWidget {
    Q_OBJECT
public:
    explicit RandomSongButton(RandomSongButtonConfig config, QWidget* parent = nullptr);

    // The main half (null in the compact form), the menu half, or the compact icon button.
    QAbstractButton* mainHalf() const { return m_main; }
    QAbstractButton* menuButton() const { return m_menu; }

private:
    void openMenu(QWidget* anchor);

    RandomSongButtonConfig m_config;
    QAbstractButton* m_main = nullptr;
    QAbstractButton* m_menu = nullptr;
    bool m_menuOpen = false;
};

} // namespace fc::ui
