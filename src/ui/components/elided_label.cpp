#include "ui/components/elided_label.h"

#include "ui/components/component_rules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPalette>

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
    setAccessibleName(text);
    elide();
    updateGeometry();
}

void ElidedLabel::setToolTipRule(ToolTip rule)
{
    m_tipRule = rule;
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    elide();
}

// A label held to one height (a text style's line) is that high whatever it says: its text is not
// laid out again to tell a layout a height the layout bounds to that one anyway.
bool ElidedLabel::heldToOneHeight() const { return minimumHeight() == maximumHeight(); }

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, heldToOneHeight() ? minimumHeight() : QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(layoutText(m_full)) + 2, heldToOneHeight() ? minimumHeight() : QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = elidedLine(fontMetrics(), m_full, std::max(0, contentsRect().width()), m_mode);
    if (shown != QLabel::text() || QLabel::text().isNull())
        setText(shown);
    const bool tip = m_tipRule == ToolTip::always || (m_tipRule == ToolTip::whenCut && shown != m_full);
    setToolTip(tip ? m_full : QString());
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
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
