#pragma once
// The frame the room's settings sheets stand on, so that each sheet writes only what it shows. Every
// sheet sends room commands through QueueSettingsServices, and a command that does not go out says so
// ("Not connected to the room — the change wasn't saved."). They come in two kinds:
// - a live sheet (the song and round sheets) is bound to one subject of the room by id, sends each
//   change as it is made and shows what the room then holds, in a bottom sheet as tall as its body;
//   while its subject is gone it empties, and it closes itself once it is the top route;
// - a draft sheet (the two break sheets) edits a working copy taken as it opens, in the sheet frame
//   with "Cancel" and "Save": "Save" sends one command and closes, or says the command could not go
//   out and stays open with the copy; its break music picker picks into the copy.

#include "screens/queue/settings/queue_settings_services.h"
#include "ui/plan/filler_pick.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace fc::ui {
class AppSheetFrame;
class FillerSameSongToggle;
class FillerSummaryCard;
class LabeledSlider;
class ModalOverlay;
} // namespace fc::ui

namespace fc::screens {

class GoneSheetCloser;

// The body of any of the room's settings sheets.
class QueueSettingsSheet : public QWidget {
    Q_OBJECT
protected:
    QueueSettingsSheet(const QueueSettingsServices& services, const QString& objectName, QWidget* parent);

    // Whether a room command went out; one that did not shows the notice.
    bool report(bool sent);

    const QueueSettingsServices m_services;
};

// The body of a live sheet: the sheet's own parts go in content(), hidden (the body 1 px tall) while
// the subject is gone.
class LiveSettingsSheet : public QueueSettingsSheet {
    Q_OBJECT
public:
    // Puts the body in its sheet: from now on it follows the room.
    void attach(ui::ModalOverlay* overlay);

protected:
    LiveSettingsSheet(const QueueSettingsServices& services, const QString& objectName, const QString& accessibleName);

    QWidget* content() const { return m_content; }
    // The body is in its sheet, and so in its window (what it makes now paints with the window's
    // theme); it has not followed the room yet.
    virtual void attached() {}
    // Whether the subject has left the room (or the room is gone).
    virtual bool gone() const = 0;
    // Reads the subject from the room as it is now: false when it is gone.
    virtual bool readSubject() { return !gone(); }
    // Shows the subject just read (its parts are shown).
    virtual void showSubject() = 0;
    // The room, or something else the subject is shown with, changed.
    void followRoom();

private:
    QPointer<ui::ModalOverlay> m_overlay;
    GoneSheetCloser* m_closer = nullptr;
    QWidget* m_content;
    QWidget* m_empty;
};

// Opens the live sheet `make` makes over `context`'s window; completes when it closes (at once, and
// makes none, when there is no window).
QCoro::Task<> runLiveSettingsSheet(QWidget* context, std::function<LiveSettingsSheet*()> make);

// The body of a draft sheet, its parts in bodyLayout().
class DraftSettingsSheet : public QueueSettingsSheet {
    Q_OBJECT
public:
    // "Save": sends the change and closes; false (the sheet stays) when it could not be sent.
    bool save();
    // The break music picker, then the pick into the working copy (while the sheet is still open).
    QCoro::Task<> pickFiller();
    // The frame around the body, once it is made.
    virtual void setFrame(ui::AppSheetFrame* frame);

protected:
    DraftSettingsSheet(const QueueSettingsServices& services, ui::ModalOverlay& route, const QString& objectName, QWidget* parent);

    QVBoxLayout* bodyLayout() const { return m_column; }
    // Sends the working copy's change: whether it went out.
    virtual bool send() = 0;
    // The working copy's break music, and a new one into it.
    virtual const ui::FillerPick& filler() const = 0;
    virtual void pickInto(const ui::FillerPick& pick) = 0;
    // The working copy's music volume as the slider moved.
    virtual void volumeInto(int percent) = 0;
    // Shows the working copy as it now is.
    virtual void sync() = 0;

    // The card of the working copy's music, the place of its same-song switch under it and the
    // slider of its volume, added to `layout` (of `parent`) under the object names given.
    struct MusicParts {
        ui::FillerSummaryCard* card;
        ui::LabeledSlider* volume;
    };
    MusicParts addMusicParts(QVBoxLayout& layout, QWidget* parent, const char* cardName, const char* volumeName);
    // The button that opens the break music picker (hidden when there is none); `task` names its run.
    QAbstractButton* makePickButton(const char* objectName, const QString& task, QWidget* parent);
    // The same-song switch of a folder of music, for `folder` (made the first time); hidden without one.
    void showSameSong(const ui::FillerFolder* folder);

private:
    void takeFiller(const ui::FillerPick& pick);

    ui::ModalOverlay& m_route;
    QVBoxLayout* m_column;
    QWidget* m_sameSongSlot = nullptr;
    ui::FillerSameSongToggle* m_sameSong = nullptr;
};

// How a draft sheet's frame reads: its title, subtitle and object name.
struct DraftSheetLook {
    QString title;
    QString subtitle;
    QString frameName;
};

// Opens the draft sheet `make` makes (in the route it is given) in its frame; completes when it closes.
QCoro::Task<> showDraftSettingsSheet(QWidget* context, DraftSheetLook look,
                                     std::function<DraftSettingsSheet*(ui::ModalOverlay& route)> make);

} // namespace fc::screens
