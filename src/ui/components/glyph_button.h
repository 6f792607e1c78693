#pragma once
// A round button that shows one glyph of the icon font and is named, for screen readers and as its
// tooltip, by what it does. The app bar's actions use it.

#include <QAbstractButton>

namespace fc::ui {

class GlyphButton final : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(char16_t glyph, const QString& tooltip, int iconSize, QWidget* parent = nullptr);

    void setGlyph(char16_t glyph);
    // The tooltip and the accessible name.
    void setTip(const QString& tooltip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    char16_t m_glyph;
    int m_iconSize;
};

} // namespace fc::ui
