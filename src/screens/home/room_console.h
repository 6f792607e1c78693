#pragma once
// The room's playback console: its tinted frame, the hints a remote device shows about the master's
// playback, and the desktop split between the content pane and the console.

#include "screens/home/room_view_inputs.h"
#include "screens/home/room_view_rules.h"
#include "screens/home/split_rules.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace fc::ui {
class AmbientTintBuilder;
class Animation;
class AppLayoutScope;
class DragSplitter;
} // namespace fc::ui

namespace fc::screens {

// The console's frame: tinted by the playing song's cover while something plays.
class PlaybackConsoleShell final : public QWidget {
    Q_OBJECT
public:
    PlaybackConsoleShell(const RoomViewInputs& inputs, QWidget* parent = nullptr);
    ~PlaybackConsoleShell() override;

    QVBoxLayout* column() const { return m_column; }
    bool hasItem() const { return m_hasItem; }
    bool playing() const { return m_playing; }
    // How many times it looked at the player and the room again.
    int syncs() const { return m_syncs; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        quint32 fill = 0, gradientStart = 0, border = 0, glow = 0;
    };
    void sync();
    Look targetLook() const;

    const RoomViewInputs& m_in;
    QVBoxLayout* m_column;
    ui::AmbientTintBuilder* m_tint;
    bool m_hasItem = false;
    bool m_playing = false;
    int m_syncs = 0;
    Look m_from, m_look, m_to;
    std::unique_ptr<ui::Animation> m_animation;
};

// "Playback looks stalled on …" on a device that is not the master.
class RemoteStallHint final : public QWidget {
    Q_OBJECT
public:
    RemoteStallHint(const RoomViewInputs& inputs, QWidget* parent = nullptr);
    ~RemoteStallHint() override;
    QString text() const;

private:
    void check();

    const RoomViewInputs& m_in;
    RemoteStallHintState m_state;
    QLabel* m_text;
    std::unique_ptr<Timer> m_recheck;
};

// What the playing device does in a reduced mode, on a device that is not the master.
class RemoteDegradedHint final : public QWidget {
    Q_OBJECT
public:
    RemoteDegradedHint(const RoomViewInputs& inputs, QWidget* parent = nullptr);
    QString text() const;

private:
    void sync();

    const RoomViewInputs& m_in;
    QLabel* m_text;
};

// The desktop split: the content pane, a 16 px gap and the console at the width the right-pane
// holder and the window decide, with the splitter over the gap.
class SplitPanes final : public QWidget {
    Q_OBJECT
public:
    SplitPanes(RightPaneWidthNotifier& width, QWidget* content, QWidget* console, QWidget* parent = nullptr);

    ConsoleWidth consoleWidth() const { return m_width; }
    ui::DragSplitter* splitter() const { return m_splitter; }
    QWidget* content() const { return m_content; }
    QWidget* console() const { return m_console; }
    // Replaces the content pane (the old one is hidden, not deleted).
    void setContent(QWidget* content);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void followLayoutScope();
    void resize(double delta);

    RightPaneWidthNotifier& m_holder;
    QPointer<ui::AppLayoutScope> m_scope;
    QPointer<QWidget> m_content;
    QWidget* m_console;
    ui::DragSplitter* m_splitter;
    ConsoleWidth m_width;
};

} // namespace fc::screens
