#pragma once
// The folder art sheet: the user's own text, one of twelve colours or the automatic ones, a picture
// from a file, or a picture the server's AI draws, over a live preview. Nothing is sent before Save,
// which sends the changes in order through LibraryActions (each failure is reported there) and then
// closes the sheet; Cancel or dismissing discards every choice.

#include "protocol/track.h"
#include "ui/art/folder_art.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QPointer>

#include <optional>

class QWidget;

namespace fc {
class LibraryActions;
}
namespace fc::ui {
class FilePicker;
}

namespace fc::screens {

class LibraryScreen;

// One colour choice: a 36-high pill with a bold white label, or a 36 × 36 circle, filled with one
// colour or a gradient of several; a selected swatch has a border in the surface's text colour.
// Announced as one radio button of the choice, named by `name` (its colour and place: "Red, 3 of
// 13"); the selected one is checked and offers nothing to press.
class ArtSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    ArtSwatch(QList<quint32> colors, std::optional<QString> label, const QString& name, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<quint32> m_colors;
    std::optional<QString> m_label;
};

struct FolderArtSheetInputs {
    protocol::Ptr<protocol::Folder> folder;
    // The folder's automatic art.
    ui::FolderArtSpec automatic;
    // Where relative picture addresses resolve.
    std::optional<QString> httpBase;
    LibraryActions& actions;
    ui::FilePicker& picker;
};

// Opens the sheet over `context`'s window; completes when it has closed.
QCoro::Task<> showFolderArtSheet(QWidget* context, FolderArtSheetInputs inputs);

// The screen's handler: the automatic art from the shown library's art index (else from the
// folder's name), then the sheet. Nothing without a library service.
QCoro::Task<> customizeFolderArt(LibraryScreen& screen, ui::FilePicker& picker, protocol::Ptr<protocol::Folder> folder);

} // namespace fc::screens
