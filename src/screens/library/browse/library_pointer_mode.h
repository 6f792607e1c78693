#pragma once
// Whether tiles hide their corner controls until the pointer or the keyboard focus reaches them:
// only for mouse users. The kind of the last press anywhere in the process decides: a touch or a
// stylus shows the controls on every tile until the next mouse press. Process-wide, installed once
// and kept for the life of the process.

#include <QObject>

namespace fc::screens {

class LibraryPointerMode final : public QObject {
    Q_OBJECT
public:
    // The one instance; the first call starts watching the presses.
    static LibraryPointerMode& ensureTracking();

    // A mouse is connected and the last press was not a touch or a stylus.
    bool hides() const { return m_hides; }
    // Records one press (the filter calls it; tests may too).
    void notePress(bool touchOrStylus);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LibraryPointerMode();
    void update();

    bool m_touch = false;
    bool m_hides = false;
};

// A tile's corner controls: 0.95 while hovered or focused, else hidden (0) for mouse users.
double tileCornerOpacity(bool hovered, bool focused, bool hides);

} // namespace fc::screens
