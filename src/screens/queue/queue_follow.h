#pragma once
// Following the playing entry: whenever the room's active entry changes, the queue panel's timeline
// scrolls so that the entry's row stands at the top (just below the pinned group header when the
// entry follows another member of its group); a scroll the user drives switches follow mode off,
// and the "Now playing" pill (FollowPill) brings the list back. The same machinery brings any row
// into view (the play-next notice's "Show").
//
// The canvas knows every row's offset, so the list scrolls straight to the row's place and the
// 450 ms settle finds it there; rows the canvas does not know yet fall back to the 62/48 px
// estimate, which the settle corrects once the row is on screen.
//
// Every step is posted or chained after the previous animation and does nothing once the panel has
// gone (the object is the panel's child).

#include "screens/queue/queue_follow_rules.h"

#include <QAbstractButton>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace fc::screens {

class QueuePanel;

class QueueFollow final : public QObject {
    Q_OBJECT
public:
    explicit QueueFollow(QueuePanel& panel);

    // The pinned group header's height as the follow alignment reads it; 0 until one is given.
    void setPinnedHeaderHeight(std::function<double()> height) { m_pinnedHeaderHeight = std::move(height); }
    double pinnedHeaderHeight() const { return m_pinnedHeaderHeight ? m_pinnedHeaderHeight() : 0; }

    void scrollToActive(bool animate = true);
    void revealItem(const std::string& itemId);
    // Follow mode on, then (after the frame) an animated scroll to the active entry.
    void resumeFollow();
    void onUserScroll();
    void onActiveItemChanged(const std::optional<std::string>& previous, const std::optional<std::string>& next);
    double followAlignment() const;

    // The last scroll the follow code started (for tests and logs).
    struct Scroll {
        double target = 0;
        Millis duration{0};
        bool settle = false; // a settle step onto a row on screen
    };
    const std::optional<Scroll>& lastScroll() const { return m_lastScroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasScrollPosition() const;
    // The row's index in the list when its widget or painted row is on screen now.
    std::optional<int> onScreenIndex(const std::string& itemId) const;
    void settleOn(const std::string& itemId, double alignment);
    void settleOnActive();
    void scrollTo(double target, Millis duration, std::function<void()> then, bool settle = false);
    void post(std::function<void()> step);

    QueuePanel& m_panel;
    std::function<double()> m_pinnedHeaderHeight;
    std::optional<Scroll> m_lastScroll;
    bool m_firstFrameSeen = false;
};

// The "Now playing" pill: primary colour, fully rounded, a centring glyph and the label; the whole
// pill is the tap target (also Enter and Space).
class FollowPill final : public QAbstractButton {
    Q_OBJECT
public:
    explicit FollowPill(std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace fc::screens
