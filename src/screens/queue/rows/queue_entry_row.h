#pragma once
// The song and break rows of the queue timeline: what queueEntryRowFactory gives the queue panel in
// place of its plain rows.
//
// A row reads at a glance (cover with its overlay, source dot and random badge; title; folder,
// artist, tempo and time; or a break's pill) and acts with one hand: a tap starts it, a long press
// (the platform's press-and-hold interval) opens its settings, a sideways swipe moves a song next or
// takes an entry out, and the trailing strip holds "More" (the row menu), the inline remove button
// and the drag handle. With a mouse the strip shows only while the row is revealed (hover, focus,
// or 4 s after a touch on the hidden strip, which the strip swallows); without one it always shows.
// What to show and when comes from queue_row_rules.h; this file only draws it and routes input.
//
// Keys on a focused row: Enter or Space starts it, Delete removes it, the Menu key or Shift+F10 opens
// its menu. The drag handle starts the timeline list's own reorder drag (the row ignores presses on
// it); the dragged row is drawn by paintQueueRowLift.

#include "screens/queue/rows/queue_row_rules.h"
#include "screens/queue/queue_row_view.h"
#include "state/topic_holders.h"
#include "ui/theme/motion.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace fc::ui {
class CoverPicture;
class GlyphButton;
class CoverImagePipeline;
} // namespace fc::ui

namespace fc::screens {

struct QueueEntryRowServices {
    Scheduler& scheduler;
    ui::AnimationDriver& animations;
    // The signed-in user's library and playlists, for the music of breaks; null: none.
    const LibraryNotifier* library = nullptr;
    const PlaylistsNotifier* playlists = nullptr;
    // Covers; null: the process's pipeline.
    ui::CoverImagePipeline* covers = nullptr;
};

// Every reference in `services` must outlive the rows.
QueueRowFactory queueEntryRowFactory(QueueEntryRowServices services);

inline constexpr double kSongRowHeight = 66;  // 1 + 8 + 48 + 8 + 1
inline constexpr double kBreakRowHeight = 48;
inline constexpr double kRowButtonSize = 48;

// The dragged row: its picture lifted by 2t px and scaled by 1 + 0.035t about its centre (t the
// drag animation's value through an ease-out-back curve), on a transparent surface.
void paintQueueRowLift(QPainter& painter, const QRectF& rect, const QPixmap& picture, double lift);

class QueueEntryRow final : public QueueRowView {
    Q_OBJECT
public:
    QueueEntryRow(QueueEntryRowServices services, QWidget* parent = nullptr);
    ~QueueEntryRow() override;

    void setRow(const QueueRowInput& input) override;
    void forgetRow() override;
    QRectF dragHandleRect() const override;

    static double naturalHeight(const QueueRowPlan& plan, const protocol::QueueItem& item);

    // What the row shows (for tests and assistive technology).
    bool isBreak() const { return m_isBreak; }
    const RowRevealState& reveal() const { return *m_reveal; }
    const SongRowFeatures& features() const { return m_features; }
    const QueueRowMeta& meta() const { return m_meta; }
    const BreakPillText& pill() const { return m_pill; }
    const QString& title() const { return m_title; }
    const std::vector<QueueRowMenuEntry>& menuEntries() const { return m_menu; }
    // The content that the swipe moves, the row's focus and its accessible button.
    QWidget* content() const;
    QWidget* moreButton() const;
    QWidget* removeButton() const; // null when the tier or the pointer leaves it out
    QWidget* dragHandle() const;
    QWidget* randomBadge() const; // null unless drawn at random
    // The adder mark's text ("Added by …"), empty when it does not show; the content's accessible
    // description says it.
    const QString& adderText() const { return m_adderText; }
    // Where the adder mark and the cover block lie, in the content's coordinates.
    QRectF adderRect() const;
    QRectF coverBlockRect() const;
    bool showsCoverPicture() const;
    double swipeOffset() const { return m_swipeOffset; }
    std::optional<SwipeHintKind> swipeHint() const { return m_hint; }
    // How much the strip shows (0..1) and whether the hidden strip swallows presses.
    double stripOpacity() const { return m_stripOpacity; }
    bool catches() const;

    // Opens the row menu at "More".
    void openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Content;
    class Handle;
    class Badge;
    friend class Content;

    void rebuild();
    void place();
    void applyReveal();
    void resolvePill();
    QRectF outerRect() const;
    RowFrameLayout frameLayout() const;
    QRectF trailingRect() const; // in the content's coordinates
    bool onHandle(QPointF contentPosition) const;
    double trailingWidth() const;
    bool hoverLook() const { return m_in.layout.hasHover; }
    void fadeStrip();
    void animateTo(double& value, double target, Millis duration, ui::Easing easing, std::unique_ptr<ui::Animation>& slot,
                   bool outBack = false);
    void setSwipeOffset(double offset);
    void springBack();
    QCoro::Task<> runMenu();

    // Input on the content.
    void pressed(QPointF rowPosition, std::uint64_t timestamp);
    void moved(QPointF rowPosition, std::uint64_t timestamp);
    void released(QPointF rowPosition, std::uint64_t timestamp);
    void longPressed();
    void onFocusChanged();

    QueueEntryRowServices m_services;
    QueueRowInput m_in;
    bool m_hasInput = false;
    bool m_isBreak = false;
    double m_opacity = 1; // enter/exit value × dimming
    QString m_title;
    QString m_adderText;
    std::optional<QString> m_colorSeed;
    SongRowFeatures m_features;
    QueueRowMeta m_meta;
    BreakPillText m_pill;
    std::vector<QueueRowMenuEntry> m_menu;
    std::unique_ptr<GroupFrameDecor> m_frames;
    std::unique_ptr<RowRevealState> m_reveal;

    // Animated values and their animations.
    double m_stripOpacity = 1;
    double m_overlay = 0;    // the cover overlay, 0..1
    double m_hoverFill = 0;  // the hovered background, 0..1
    double m_activeFill = 0; // the active tint, 0..1 (eased out-back while it rises)
    double m_marker = 0;     // the active marker's width, 0..3
    std::unique_ptr<ui::Animation> m_stripAnim, m_overlayAnim, m_hoverAnim, m_activeAnim, m_markerAnim, m_springAnim;

    // The gesture under way.
    SwipeTracker m_swipe;
    double m_swipeOffset = 0;
    std::optional<SwipeHintKind> m_hint;
    bool m_pressing = false;
    bool m_tapValid = false;
    bool m_longPressed = false;
    std::unique_ptr<Timer> m_longPress;

    Content* m_content;
    ui::CoverPicture* m_picture; // the cover, drawn by the content with its overlay
    Badge* m_badge;
    ui::GlyphButton* m_more;
    ui::GlyphButton* m_remove;
    Handle* m_handle;
    QMetaObject::Connection m_focusWatch;
    QMetaObject::Connection m_libraryWatch, m_playlistsWatch;
};

} // namespace fc::screens
