#pragma once
// NowPlayingBar: the docked panel of the room view that shows what the room plays and steers it.
//
// The room view places it under the phone and medium tabs (wide off, search while the library is
// searched, maxHeight = min(h − 220, 0.4 h) of the tab area), in the desktop console and in the
// queue workspace shell (wide on, search off, maxHeight = h − 220). The bar never measures its own
// height: the tier it shows follows the width it gets, the window's width and maxHeight, and is
// chosen again on every resize and every setInputs.
//
// It rebuilds only when the stage (nothing, a song, a break) changes, or when the song's layout
// must change (tier, item, support kind); position ticks rebuild nothing.

#include "screens/nowplaying/now_playing_layouts.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/nowplaying/phone_mini.h"
#include "screens/nowplaying/bar_services.h"
#include "state/interface_preferences.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

namespace fc::ui {
class AmbientTintBuilder;
class Animation;
} // namespace fc::ui

namespace fc::screens {

struct NowPlayingBarInputs {
    bool wide = false;
    bool search = false;
    double maxHeight = 0;
    friend bool operator==(const NowPlayingBarInputs&, const NowPlayingBarInputs&) = default;
};

// What the bar shows now, for the room view and the tests.
// During a break: the large display in its slot (breakSlot), the one-row display while searching
// (compactSpacer), or the phone break bar (phoneSpacer).
enum class BarContent { hidden, empty, hero, compact, searchCompact, mini, breakSlot, compactSpacer, phoneSpacer };

class NowPlayingBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kTintDuration{700};

    // The services' openPlayer is not used: the bar's pieces open the player through setOnOpenPlayer.
    // `hintDismissed`: whether the empty bar's hint was put away.
    NowPlayingBar(BarServices services, NowPlayingHintDismissedNotifier& hintDismissed, QWidget* parent = nullptr);
    ~NowPlayingBar() override;

    void setInputs(NowPlayingBarInputs inputs);
    // What a tap or an upward fling on the phone mini bar or the phone break bar does: open the
    // player sheet, with the cover flying from `coverFrom` (the mini bar's cover, once painted; none
    // from the break bar).
    void setOnOpenPlayer(std::function<void(std::optional<QRectF> coverFrom)> openPlayer)
    {
        m_openPlayer = std::move(openPlayer);
    }
    const NowPlayingBarInputs& inputs() const { return m_inputs; }

    BarStage stage() const { return m_stage; }
    BarContent content() const { return m_content; }
    // The layout of the active song, when one shows.
    ActiveLayout* activeLayout() const { return m_active.data(); }
    // The phone mini bar, when it shows.
    PhoneMiniActive* miniLayout() const { return m_mini.data(); }
    // What the bar's pieces are built from; the player sheet is built from the same.
    BarServices services();
    // What the bar shows now (the layout, a break display, the hint).
    QWidget* body() const { return m_body.data(); }
    // The colour of the box behind the content now (none in the console).
    std::optional<quint32> boxColor() const;
    // How many times the bar and its active content rebuilt (position ticks must not count).
    int rebuilds() const { return m_rebuilds; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ActiveSelection {
        protocol::Ptr<protocol::QueueItem> item;
        audio::PlaybackSupport support = audio::PlaybackSupport::uploaded;
        bool adjustable = false;
        bool operator==(const ActiveSelection&) const = default;
    };
    // What the bar's layout follows of the player: its stage and the active entry.
    struct BarSelection {
        BarStage stage = BarStage::empty;
        ActiveSelection active;
        bool operator==(const BarSelection&) const = default;
    };

    void relayout(bool rebuild = false);
    BarContent contentFor(double contentWidth) const;
    void showContent(BarContent content);
    void updateTint();
    void animateBoxTo(quint32 color);
    std::optional<QString> httpBase() const;
    double windowWidth() const;
    BarPadding padding() const;

    BarServices m_services;
    NowPlayingHintDismissedNotifier& m_hintDismissed;
    std::function<void(std::optional<QRectF> coverFrom)> m_openPlayer;
    NowPlayingBarInputs m_inputs;
    BarStage m_stage = BarStage::empty;
    ActiveSelection m_selection;
    bool m_selected = false; // the player's state was looked at once
    BarContent m_content = BarContent::hidden;
    QPointer<QWidget> m_body;
    QPointer<ActiveLayout> m_active;
    QPointer<PhoneMiniActive> m_mini;
    ui::AmbientTintBuilder* m_tint;
    quint32 m_boxColor = 0;
    quint32 m_boxFrom = 0, m_boxTo = 0;
    bool m_boxKnown = false;
    std::unique_ptr<ui::Animation> m_boxAnimation;
    int m_rebuilds = 0;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace fc::screens
