#include "ui/components/elided_label.h"

#include "ui/components/component_rules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

const char* const kFullText = "fullText";

class ElideOnResize final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* label = static_cast<QLabel*>(watched);
            if (!label->wordWrap())
                label->setText(elidedLine(QFontMetrics(label->font()), label->property(kFullText).toString(),
                                          std::max(0, label->width())));
        }
        return false;
    }
};

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : ElidedLabel(parent)
{
    setFullText(text);
}

ElidedLabel::ElidedLabel(const QString& text, const TextStyle& style, quint32 color, QWidget* parent)
    : ElidedLabel(parent)
{
    setFont(style.font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    setPalette(palette);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(style.height > 0 ? style.size * style.height : QFontMetricsF(font()).height())));
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (text == m_full && !QLabel::text().isNull())
        return;
    m_full = text;
    m_fullAdvance = -1;
    m_cutWidth = -1;
    // The whole text on one line: a NUL would end it on its way to a screen reader.
    setAccessibleName(l10n::oneLine(text));
    elide();
    updateGeometry();
}

void ElidedLabel::setToolTipRule(ToolTip rule)
{
    m_tipRule = rule;
    m_cutWidth = -1;
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    m_cutWidth = -1;
    elide();
}

// A label held to one height (a text style's line) is that high whatever it says: its text is not
// laid out again to tell a layout a height the layout bounds to that one anyway.
bool ElidedLabel::heldToOneHeight() const { return minimumHeight() == maximumHeight(); }

QSize ElidedLabel::minimumSizeHint() const { return {0, lineHeightHint()}; }

QSize ElidedLabel::sizeHint() const
{
    // A layout asks for it several times as it settles; the whole line is measured once.
    if (m_fullAdvance < 0)
        m_fullAdvance = fontMetrics().horizontalAdvance(layoutLine(m_full));
    return {m_fullAdvance + 2, lineHeightHint()};
}

int ElidedLabel::lineHeightHint() const
{
    // QLabel lays the line out three times for its hints (at three widths, the same one line here)
    // each time its text changes. A label with no margin, indent or frame of its own is as tall as
    // the one line QLabel measures, and that line is measured once, when it or the font changes.
    // QLabel measures no line for an empty text (nothing to shape).
    ensurePolished();
    if (heldToOneHeight())
        return minimumHeight();
    const QString shown = QLabel::text();
    if (shown.isEmpty() || margin() != 0 || indent() > 0 || frameWidth() != 0 || wordWrap() || textFormat() != Qt::PlainText)
        return QLabel::minimumSizeHint().height();
    if (m_lineHeight < 0 || shown != m_lineHeightOf) {
        const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
        const QMargins margins = contentsMargins();
        m_lineHeight = fontMetrics().boundingRect(0, 0, 2000 - margins.left() - margins.right(), 2000, flags, shown).height();
        m_lineHeightOf = shown;
    }
    return std::max(m_lineHeight + contentsMargins().top() + contentsMargins().bottom(), minimumHeight());
}

QString ElidedLabel::text() const
{
    cutIfPending();
    return QLabel::text();
}

QString ElidedLabel::toolTip() const
{
    cutIfPending();
    return QLabel::toolTip();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_fullAdvance = -1;
        m_lineHeight = -1;
        m_cutWidth = -1;
        elide();
    } else if (event->type() == QEvent::StyleChange) {
        m_cutWidth = -1; // the contents' margins may have changed with the style
        elide();
    }
}

bool ElidedLabel::event(QEvent* event)
{
    // A label about to show, or asked for its tooltip, cuts what waits first.
    if (event->type() == QEvent::Show || event->type() == QEvent::ToolTip)
        cutIfPending();
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    // A hidden label painted on demand (grabbed into a picture) gets no Show first.
    cutIfPending();
    QLabel::paintEvent(event);
}

void ElidedLabel::elide()
{
    if (isVisible()) {
        cutNow();
        return;
    }
    m_cutPending = true;
}

void ElidedLabel::cutIfPending() const
{
    if (m_cutPending)
        const_cast<ElidedLabel*>(this)->cutNow();
}

void ElidedLabel::cutNow()
{
    m_cutPending = false;
    const int width = std::max(0, contentsRect().width());
    if (width == m_cutWidth && !QLabel::text().isNull())
        return;
    m_cutWidth = width;
    const QString shown = elidedLine(fontMetrics(), m_full, width, m_mode);
    if (shown != QLabel::text() || QLabel::text().isNull())
        setText(shown);
    const bool tip = m_tipRule == ToolTip::always || (m_tipRule == ToolTip::whenCut && !shownWhole(shown, m_full));
    setToolTip(tip ? m_full : QString());
}

void elideLabelTo(QLabel* label, const QString& full, Qt::TextElideMode mode)
{
    label->setProperty(kFullText, full);
    label->setText(elidedLine(QFontMetrics(label->font()), full, std::max(0, label->width()), mode));
}

void keepElided(QLabel* label)
{
    label->installEventFilter(new ElideOnResize(label));
}

void keepElided(QLabel* label, const QString& full)
{
    label->setProperty(kFullText, full);
    keepElided(label);
}

} // namespace fc::ui
