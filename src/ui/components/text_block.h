#pragma once
// A block of plain text painted in one of the theme's text styles: wraps to its width, honours the
// style's line height (which a QLabel cannot), and is never interpreted as rich text. The basic
// components use it for titles and messages that may carry names from other members.

#include "ui/theme/app_theme.h"

#include <QWidget>

class QTextLayout;

namespace fc::ui {

class TextBlock final : public QWidget {
    Q_OBJECT
public:
    TextBlock(const QString& text, const TextStyle& style, quint32 color, Qt::Alignment alignment, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setColor(quint32 color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width`; returns the height the lines take.
    double layoutLines(QTextLayout& layout, double width) const;

    QString m_text;
    TextStyle m_style;
    quint32 m_color;
    Qt::Alignment m_alignment;
};

} // namespace fc::ui
