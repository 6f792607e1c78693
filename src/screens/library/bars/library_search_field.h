#pragma once
// The library's search field: a search icon, the hint "Search songs, artists, folders, BPM" and, at
// its end, a "Clear search" button while it holds text, else the key that focuses it ("Ctrl K").
// Every edit goes to the screen's search; Escape (held down too) clears the search. The field takes
// the focus when the screen asks for it and drops it when the screen clears the search.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace fc::ui {
class GlyphButton;
}

namespace fc::screens {

class LibraryScreen;

class LibrarySearchField final : public QWidget {
    Q_OBJECT
public:
    explicit LibrarySearchField(LibraryScreen& screen, QWidget* parent = nullptr);

    // Shows the screen's search text (the caret stays when it is the same).
    void refresh();
    QLineEdit* edit() const { return m_edit; }
    ui::GlyphButton* clearButton() const { return m_clear; }
    QLabel* keyHint() const { return m_keyHint; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void takeFocus();

    LibraryScreen& m_screen;
    QLineEdit* m_edit;
    ui::GlyphButton* m_clear;
    QLabel* m_keyHint;
};

} // namespace fc::screens
