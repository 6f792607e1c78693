/*
 * Builds a button that passes a request for a random song to the owner's two callbacks; no song is
 * picked here. The wide form sets two painted halves side by side: one calls onPlayNext directly,
 * the other opens a menu. The compact form has a single half whose click opens the same menu. The
 * menu runs as a detached coroutine that can outlive the button, so after the wait it checks a
 * guarded pointer before it touches the config.
 */
#include "ui/library/random_song_button.h"

#include "l10n/app_localizations.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "util/detached_task.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {

constexpr int kHalfHeight = 40;
constexpr int kHalfMinWidth = 48;
constexpr double kOuterRadius = 8;
constexpr double kInnerRadius = 3;

// The shape decides which corners are tight, whether an outline is drawn and whether the text is
// painted beside the icon.
enum class HalfShape { main, menu, single };

// One outlined half of the split button (or the compact icon button): the corners where the halves
// meet are tighter than the outer ones, so the pair reads as one control.
class SplitHalf final : public QAbstractButton {
public:
    SplitHalf(HalfShape shape, char16_t icon, int iconSize, QString text, QWidget* parent)
        : QAbstractButton(parent)
        , m_shape(shape)
        , m_icon(icon)
        , m_iconSize(iconSize)
    {
        setText(std::move(text));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Hover makes Qt repaint on enter and leave, which the underMouse() tint in paintEvent
        // relies on.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        if (m_shape != HalfShape::main)
            return {kHalfMinWidth, kHalfHeight};
        // These paddings must match those in paintEvent: with an 18 px icon and 100 px of text the
        // width is 12 + 18 + 8 + 100 + 12 = 150.
        const int textWidth = fontMetrics().horizontalAdvance(text());
        return {std::max(kHalfMinWidth, 12 + m_iconSize + 8 + textWidth + 12), kHalfHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inward puts the 1 px outline on pixel centres, so it stays sharp and inside
        // the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The main half is rounded by 8 on its left and 3 on its right, the menu half the other
        // way round, and the single one by 8 all over.
        const bool leftOuter = m_shape != HalfShape::menu;
        const bool rightOuter = m_shape != HalfShape::main;
        const double tl = leftOuter ? kOuterRadius : kInnerRadius, bl = tl;
        const double tr = rightOuter ? kOuterRadius : kInnerRadius, br = tr;
        QPainterPath path;
        path.moveTo(r.left() + tl, r.top());
        path.lineTo(r.right() - tr, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + tr));
        path.lineTo(r.right(), r.bottom() - br);
        path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
        path.lineTo(r.left() + bl, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
        path.lineTo(r.left(), r.top() + tl);
        path.quadTo(r.topLeft(), QPointF(r.left() + tl, r.top()));
        if (isDown() || underMouse() || hasFocus())
            p.fillPath(path, QColor::fromRgba(withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
        if (m_shape != HalfShape::single) {
            p.setPen(QPen(QColor::fromRgba(theme.colors.outlineVariant), 1));
            p.drawPath(path);
        }
        const quint32 muted = theme.colors.onSurfaceVariant;
        if (m_shape != HalfShape::main) {
            paintIcon(p, rect(), m_icon, m_iconSize, muted);
            return;
        }
        // At 150 px wide the icon ends at 30, the text starts at 38 and gets 150 - 30 - 8 - 12 =
        // 100 px, just what sizeHint reserved.
        const QRectF iconRect(12, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
        paintIcon(p, iconRect, m_icon, m_iconSize, muted);
        p.setPen(QColor::fromRgba(theme.colors.onSurface));
        p.setFont(font());
        p.drawText(QRectF(iconRect.right() + 8, 0, width() - iconRect.right() - 8 - 12, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    HalfShape m_shape;
    char16_t m_icon;
    int m_iconSize;
};

} // namespace

QString randomSongMainLabel(const std::optional<QString>& sourceName)
{
    return sourceName ? L::libraryRandomSongNextFrom(*sourceName) : L::randomSongPlayNext();
}

RandomSongButton::RandomSongButton(RandomSongButtonConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    if (m_config.compact) {
        auto* button = new SplitHalf(HalfShape::single, ui::icons::kShuffle, 24, {}, this);
        button->setToolTip(L::randomSongShort());
        button->setAccessibleName(L::randomSongShort());
        // The fixed size overrides sizeHint, which would give 40 px of height.
        button->setFixedSize(kHalfMinWidth, kHalfMinWidth);
        m_menu = button;
        row->addWidget(button);
    } else {
        const QString label = randomSongMainLabel(m_config.sourceName);
        auto* main = new SplitHalf(HalfShape::main, ui::icons::kShuffle, 18, L::randomSongShort(), this);
        main->setToolTip(label);
        main->setAccessibleName(label);
        main->setObjectName(QStringLiteral("randomSongMain"));
        auto* menu = new SplitHalf(HalfShape::menu, ui::icons::kArrowDropDown, 20, {}, this);
        menu->setToolTip(L::randomSongMoreWays());
        menu->setAccessibleName(L::randomSongMoreWays());
        menu->setObjectName(QStringLiteral("randomSongMenu"));
        m_main = main;
        m_menu = menu;
        // Each half is 40 high in a tap area of at least 48 × 48.
        row->addWidget(new AppMinTapTarget(main, kMinTapTarget, this));
        row->addWidget(new AppMinTapTarget(menu, kMinTapTarget, this));
        connect(main, &QAbstractButton::clicked, this, [this] {
            // Calling an empty std::function throws, so an action the owner left out is skipped.
            if (m_config.onPlayNext)
                m_config.onPlayNext();
        });
    }
    // In both forms m_menu is set by now, so one connection serves the arrow half and the compact
    // button.
    connect(m_menu, &QAbstractButton::clicked, this, [this] { openMenu(m_menu); });
}

void RandomSongButton::openMenu(QWidget* anchor)
{
    // A click while the menu is still open is dropped, as is an anchor with no area to place a
    // menu at.
    if (m_menuOpen || !anchor || anchor->width() <= 0 || anchor->height() <= 0)
        return;
    m_menuOpen = true;
    // The lambda captures nothing on purpose: its object is gone when openMenu returns, while
    // parameters are copied into the coroutine's frame and last across the wait.
    auto run = [](QPointer<RandomSongButton> self, QWidget* at) -> QCoro::Task<void> {
        const QList<AppMenuItem> items{
            {.label = L::randomSongPlayNext(), .value = 0, .icon = ui::icons::kQueuePlayNext},
            {.label = L::randomSongAddToQueue(), .value = 1, .icon = ui::icons::kPlaylistAdd},
        };
        const std::optional<QVariant> chosen = co_await showAppMenu(at, items);
        // The button may have been destroyed while the menu was open; then neither the flag nor
        // the callbacks exist any more.
        if (!self)
            co_return;
        // Cleared before the choice is looked at, so a menu closed without one can be opened
        // again.
        self->m_menuOpen = false;
        if (!chosen)
            co_return;
        const auto& action = chosen->toInt() == 0 ? self->m_config.onPlayNext : self->m_config.onAddToQueue;
        if (action)
            action();
    };
    startDetached(run(QPointer<RandomSongButton>(this), anchor), QStringLiteral("random song menu"));
}

} // namespace fc::ui
