#pragma once
// The editor pane of one social: rename it, set its song length cap, start it now or add it to the
// queue, stop it while it runs in the room, and build its dances (add one from a folder or
// playlist, change its songs, rename or remove it, open its settings). Every change is one request
// to the server; the editor keeps no copy of the social and shows the next one the plan list hands
// it (setSocial) once the server's "socials_state" has arrived.
//
// It watches the room (running social, in a room at all); each dance row redraws with the library
// and the playlists. A fix request opens its dance's settings once per sequence number.

#include "protocol/plan_templates.h"
#include "screens/plans/socials/socials_dialogs.h"
#include "ui/layout/focus_carry.h"
#include "util/plans/plan_launch_rules.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace fc::ui {
class GlyphButton;
class PlanEditorHeader;
} // namespace fc::ui

namespace fc::screens {

class PlanQueueButton;

// One dance: its label, its summary line (an error outline and line when it cannot draw a song),
// the settings button and the menu (change songs, rename, remove).
class SocialDanceRow final : public QFrame {
    Q_OBJECT
public:
    SocialDanceRow(SocialEditorInputs inputs, protocol::Ptr<protocol::SocialTemplate> social,
                   protocol::Ptr<protocol::SocialSlot> slot, QWidget* parent = nullptr);

    const protocol::Ptr<protocol::SocialSlot>& slot() const { return m_slot; }
    bool unplayable() const { return m_unplayable; }
    QLabel* summaryLabel() const { return m_summary; }
    ui::GlyphButton* settingsButton() const { return m_settings; }
    ui::GlyphButton* menuButton() const { return m_menu; }

    void openSettings();
    QCoro::Task<> openMenu();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // One change of the dance; a failure shows "Couldn't update the dance. <reason>".
    QCoro::Task<> patch(SocialSlotChanges changes);
    QCoro::Task<> remove();

    SocialEditorInputs m_inputs;
    protocol::Ptr<protocol::SocialTemplate> m_social;
    protocol::Ptr<protocol::SocialSlot> m_slot;
    bool m_unplayable = false;
    QLabel* m_label;
    QLabel* m_summary;
    QLabel* m_error;
    ui::GlyphButton* m_settings;
    ui::GlyphButton* m_menu;
};

class SocialEditorView final : public QWidget {
    Q_OBJECT
public:
    SocialEditorView(SocialEditorInputs inputs, protocol::Ptr<protocol::SocialTemplate> social,
                     std::optional<PlanFixRequest> fix = std::nullopt, QWidget* parent = nullptr);

    // New inputs from the plan list: the social as the server now has it, and its fix request.
    void setSocial(protocol::Ptr<protocol::SocialTemplate> social, std::optional<PlanFixRequest> fix = std::nullopt);
    const protocol::Ptr<protocol::SocialTemplate>& social() const { return m_social; }

    bool busy() const { return m_busy; }
    ui::PlanEditorHeader* header() const { return m_header; }
    QPushButton* startNowButton() const { return m_startNow; }
    QPushButton* stopButton() const { return m_stop; }
    PlanQueueButton* queueButton() const { return m_queue; }
    QPushButton* addDanceButton() const { return m_addDance; }
    QList<SocialDanceRow*> rows() const;

    // Opens the settings of the social's dance of this id; one that no longer exists is ignored.
    void openDance(const std::string& slotId);
    QCoro::Task<> addDance();
    QCoro::Task<> start(PlanStartMode mode);
    void stop();

private:
    void maybeOpenFix();
    void rebuildHeader();
    void rebuildDances();
    void setBusy(bool busy);
    // The dance just added takes the focus once its row shows.
    void focusAddedDance();
    QCoro::Task<> renameTo(QString name);

    SocialEditorInputs m_inputs;
    protocol::Ptr<protocol::SocialTemplate> m_social;
    std::optional<PlanFixRequest> m_fix;
    std::optional<int> m_lastFix;
    bool m_busy = false;
    QString m_headerKey;
    QVBoxLayout* m_layout;
    ui::PlanEditorHeader* m_header = nullptr;
    QPushButton* m_startNow = nullptr;
    QPushButton* m_stop = nullptr;
    PlanQueueButton* m_queue = nullptr;
    QPushButton* m_addDance = nullptr;
    QWidget* m_dances = nullptr;
    // The header and the dances are made again for every new value: the focus goes on from the
    // control in the place of the one that had it.
    ui::FocusCarry m_headerFocus;
    ui::FocusCarry m_dancesFocus;
    // The dance added here whose row is to take the focus as it shows.
    std::optional<std::string> m_focusDance;
};

} // namespace fc::screens
