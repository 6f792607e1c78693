#pragma once
// The one main window. It restores the frame saved under "MainWindow" (or opens at the first-launch
// frame) and saves every later move and resize under that name. Its central widget is the surface
// the application library fills.

#include <QMainWindow>

namespace fc::host {

class MainAppWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainAppWindow(QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Whether the frame came from the saved state (false: first-launch frame).
    bool restoredSavedFrame() const { return m_restored; }

    static constexpr const char* kFrameKey = "MainWindow";

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveFrame();

    QWidget* m_content;
    bool m_restored = false;
    bool m_saving = false;
};

} // namespace fc::host
