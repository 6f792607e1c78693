#pragma once
// The bar that replaces the library toolbar while songs are being selected: close ("Done
// selecting"), the title ("<n> selected", or "Select songs" while none is), select all in the open
// folder, and, as the room and the write permission allow, add the selected songs to the queue,
// move them (in the own library only) and delete them. Its buttons follow the selection and the
// library operations at once.

#include "screens/library/bars/library_bar_rules.h"

#include <QWidget>

class QLabel;

namespace fc::ui {
class GlyphButton;
}

namespace fc::screens {

class LibraryScreen;

class LibrarySelectionBar final : public QWidget {
    Q_OBJECT
public:
    explicit LibrarySelectionBar(LibraryScreen& screen, QWidget* parent = nullptr);

    // Reads the selection, the songs shown, the room, the write permission and the busy flag again.
    void refresh();
    const SelectionBarState& state() const { return m_state; }
    QLabel* title() const { return m_title; }
    ui::GlyphButton* closeButton() const { return m_close; }
    ui::GlyphButton* selectAllButton() const { return m_selectAll; }
    ui::GlyphButton* addToQueueButton() const { return m_addToQueue; }
    ui::GlyphButton* moveButton() const { return m_move; }
    ui::GlyphButton* deleteButton() const { return m_delete; }

private:
    LibraryScreen& m_screen;
    SelectionBarState m_state;
    QLabel* m_title;
    ui::GlyphButton* m_close;
    ui::GlyphButton* m_selectAll;
    ui::GlyphButton* m_addToQueue;
    ui::GlyphButton* m_move;
    ui::GlyphButton* m_delete;
};

} // namespace fc::screens
