#pragma once
// Pieces both playlist pages are made of: the header (back button, title renamable in place,
// subtitle, actions beside the title on a wide header and under it on a narrow one), a cover with
// the streaming source's dot, a one-line label that elides, the busy "Play in this room" button
// and the actions row, and the themed text helpers.

#include "actions/queue_placement.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QKeyEvent;

namespace fc::ui {
class CoverImage;
class InlineRenameTitle;
class GlyphButton;
} // namespace fc::ui

namespace fc::screens {

// The glyphs of the playlist pages (Material Icons).

// Sets a label's font and colour from a text style.
void styleText(QLabel* label, const ui::TextStyle& style, quint32 argb);

// A 40 × 40 cover (corner radius 6) with, for a streaming song, a dot of its source's colour ringed
// in the surface colour at its lower right corner.
QWidget* makeSourceCover(const QString& title, const std::optional<QString>& coverUrl, const QString& httpBase,
                         std::optional<quint32> sourceArgb, QWidget* parent);

struct PlaylistHeaderConfig {
    QString title;
    QString subtitle;
    // Placed at the end of the header (may be null).
    QWidget* actions = nullptr;
    // Renames from the title; none shows a plain title.
    std::function<void(const QString&)> rename;
    std::function<void()> back;
};

class PlaylistDetailHeader final : public QWidget {
    Q_OBJECT
public:
    // At this width and above the actions stand beside the title when the title fits beside them
    // uncut; otherwise they go under it, so the title is cut only where a whole row lacks the room.
    static constexpr int kWideFrom = 600;

    explicit PlaylistDetailHeader(PlaylistHeaderConfig config, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // Replaces the actions (the old ones are deleted).
    void setActions(QWidget* actions);
    QWidget* actions() const { return m_actions; }
    bool actionsBesideTitle() const { return m_wide; }
    ui::InlineRenameTitle* renameTitle() const { return m_rename; }
    QLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeActions();
    // Whether the title fits uncut beside the actions in a header this wide.
    bool titleFitsBesideActions(int width) const;
    void applyTheme();

    QWidget* m_back;
    ui::InlineRenameTitle* m_rename = nullptr;
    ui::ElidedLabel* m_plainTitle = nullptr;
    QLabel* m_subtitle;
    QWidget* m_actions = nullptr;
    QBoxLayout* m_topRow;
    QBoxLayout* m_bottomRow;
    bool m_wide = false;
};

// The filled "Play in this room" button, or, outside a room, the same button disabled with the
// tooltip that asks to join one.
QPushButton* makePlayInRoomButton(bool inRoom, QWidget* parent);

// The header's actions row: the widgets given, right-aligned and wrapping, 8 apart.
QWidget* makeActionsRow(const QList<QWidget*>& widgets, QWidget* parent);

// A thin line under the header.
QWidget* makeDivider(QWidget* parent);

// The centred, muted text of an empty or failed page (in `argb` when given, else muted).
QWidget* makeCentredMessage(const QString& text, QWidget* parent, std::optional<quint32> argb = std::nullopt);

// A playlist as a row to press: the playlist icon, the name on one line and the subtitle under it,
// named by the name with the subtitle as its description.
QPushButton* makePlaylistEntry(const QString& name, const QString& subtitle, int inset, QWidget* parent);

// Whether a key press activates a focused row (Return, Enter, Space).
bool isActivateKey(const QKeyEvent* event);
// The hover and focus wash of a tappable row, painted over the whole widget.
void paintRowHighlight(QWidget* row);

// A notice of the pages, in that tone (a view that is gone shows nothing).
void playlistNotice(const QWidget* view, const QString& text, bool error);

// A light haptic tap: this desktop client has no haptics, so it is logged only.
void lightHaptic();

// Adds a random entry through `send` (given the entry to follow, or none for the end): at the end,
// or, with `playNext`, right after the active song once it has arrived. A command that cannot go
// out says the change was not saved, so nothing looks done; the placement stops once `alive` is
// gone or false.
void addRandomEntry(QWidget* view, PlayNextInputs inputs, std::function<bool(std::optional<std::string>)> send,
                    std::function<bool(const protocol::QueueItem&)> matches, bool playNext, std::weak_ptr<bool> alive,
                    const QString& context);

} // namespace fc::screens
