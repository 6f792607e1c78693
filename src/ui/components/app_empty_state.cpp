/*
 * Builds a centred, scrollable column of icon, title, message and actions, once, from the config
 * passed to the constructor. Stretches above, below and beside the panel centre it within a
 * content widget that the scroll area resizes to its viewport. Text styles and colours are taken
 * from the theme at construction, whereas the icon circle reads the theme on each paint. The size
 * hints work as a pair: sizeHint asks for the full wrapped height, while minimumSizeHint lets a
 * parent squeeze the area until it scrolls.
 */
#include "ui/components/app_empty_state.h"

#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace fc::ui {

namespace {

struct EmptyStateMetrics {
    int padding, circle, icon, titleGap, actionsGap;
};
EmptyStateMetrics metricsFor(AppEmptyStateSize size)
{
    // Values follow the field order, so compact means padding 12, a circle of 48 with an icon of
    // 22, then gaps of 10 and 12.
    return size == AppEmptyStateSize::compact ? EmptyStateMetrics{12, 48, 22, 10, 12} : EmptyStateMetrics{20, 72, 32, 14, 16};
}
constexpr int kMessageGap = 6;
constexpr int kActionSpacing = 8;
constexpr double kMessageLineHeight = 1.4;

class IconCircle final : public QWidget {
public:
    IconCircle(char16_t icon, int diameter, int iconSize, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_iconSize(iconSize)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& c = themeOf(this).colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(c.surfaceContainerHigh));
        p.drawEllipse(QRectF(rect()));
        paintIcon(p, QRectF(rect()), m_icon, m_iconSize, c.onSurfaceVariant);
    }

private:
    char16_t m_icon;
    int m_iconSize;
};

} // namespace

AppEmptyState::AppEmptyState(AppEmptyStateConfig config, QWidget* parent)
    : QScrollArea(parent)
{
    const AppTheme& theme = themeOf(parent);
    const EmptyStateMetrics m = metricsFor(config.size);
    setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the viewport, which gives the stretches room to centre the panel;
    // content that needs more height than the viewport scrolls.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel sits on whatever surface holds it.
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("emptyStateContent"));
    // The selector names this one object, so the transparent background is not passed on to the
    // widgets inside it.
    content->setStyleSheet(QStringLiteral("#emptyStateContent { background: transparent; }"));
    auto* centring = new QVBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);

    m_panel = new QWidget(content);
    m_panel->setMaximumWidth(config.maxWidth);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(m.padding, m.padding, m.padding, m.padding);
    column->setSpacing(0);

    m_circle = new IconCircle(config.icon, m.circle, m.icon, m_panel);
    column->addWidget(m_circle, 0, Qt::AlignHCenter);
    column->addSpacing(m.titleGap);

    TextStyle titleStyle = config.size == AppEmptyStateSize::compact ? theme.text.titleSmall : theme.text.titleMedium;
    titleStyle.weight = 700;
    titleStyle.letterSpacing = -0.2;
    m_title = new TextBlock(config.title, titleStyle, theme.colors.onSurface, Qt::AlignHCenter, m_panel);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    column->addWidget(m_title);

    // An absent and an empty message are treated alike: m_message stays null and the gap is left
    // out too.
    if (config.message && !config.message->isEmpty()) {
        TextStyle messageStyle = theme.text.bodyMedium;
        messageStyle.height = kMessageLineHeight;
        column->addSpacing(kMessageGap);
        m_message = new TextBlock(*config.message, messageStyle, theme.colors.onSurfaceVariant, Qt::AlignHCenter, m_panel);
        m_message->setObjectName(QStringLiteral("emptyStateMessage"));
        column->addWidget(m_message);
    }
    if (!config.actions.isEmpty()) {
        column->addSpacing(m.actionsGap);
        m_actions = new QWidget(m_panel);
        auto* row = new WrapRowLayout(kActionSpacing, m_actions);
        // Adding an action to the row's layout reparents it, so the panel's widget tree owns it
        // from then on.
        for (QWidget* action : config.actions)
            row->addWidget(action);
        column->addWidget(m_actions);
    }

    auto* across = new QHBoxLayout;
    across->setContentsMargins(0, 0, 0, 0);
    across->addStretch(1);
    // The factor of 100 against 1 and 1 gives the panel nearly all the width until its maximum
    // stops it. At 1000 wide with a maximum of 360, the remaining 640 is split into 320 on each
    // side.
    across->addWidget(m_panel, 100);
    across->addStretch(1);
    centring->addLayout(across);
    centring->addStretch(1);
    // Comes after the layout is in place, as QScrollArea requires; the scroll area then owns the
    // content.
    setWidget(content);

    // Title and message are joined into one name: "No items" and "Add one" read as "No items. Add
    // one".
    setAccessibleName(config.message && !config.message->isEmpty() ? config.title + QStringLiteral(". ") + *config.message
                                                                    : config.title);
}

QSize AppEmptyState::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const QSize hint = content->sizeHint();
    // Wrapped text gets shorter as it gets wider, so the height is measured at the current width
    // when that exceeds the hint. With a hint of 200 in an area 500 wide, the height is the one
    // for 500, but never less than the content's own hint, and the width returned is still 200.
    const int width = qMax(hint.width(), this->width());
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : hint.height();
    return {hint.width(), qMax(height, hint.height())};
}

QSize AppEmptyState::minimumSizeHint() const
{
    // The height may shrink to the circle alone, 48 or 72 by size; the width stays at what the
    // panel needs, since horizontal scrolling is off.
    return {m_panel->minimumSizeHint().width(), m_circle->height()};
}

} // namespace fc::ui
