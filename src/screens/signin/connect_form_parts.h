#pragma once
// The sign-in form's parts: the brand buttons with their logos, the "Advanced" link, the header,
// the failure banner and the card with its shadow, and the small text and icon helpers they share
// with the form.

#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QToolButton;

namespace fc::ui {
class AppMark;
}

namespace fc::screens::signin_parts {

inline constexpr int kHeaderSideBySide = 320; // narrower headers put the mark above the title
inline constexpr int kCardPadding = 24;
inline constexpr int kCardRadius = 20;
inline constexpr int kShadowReach = 14;

const ui::AppTheme& theme(const QWidget* w);
QColor argb(quint32 value);
QIcon glyphIcon(char16_t glyph, int size, quint32 color);
// A wrapping label that shows its text as plain text.
QLabel* plainLabel(const QString& text, QWidget* parent);
void styleText(QLabel* label, const ui::TextStyle& style, quint32 color);

// The four-colour G in its 48-unit design box.
void paintGoogleG(QPainter& painter, const QRectF& box);
// The apple with its leaf, black, in a 24-unit box.
void paintAppleLogo(QPainter& painter, const QRectF& box);

// The brand buttons' common look: a white pill with a thin outline, logo and label centred; 58 %
// opacity while it has no action.
class BrandedSignInButton final : public QAbstractButton {
public:
    using PaintLogo = void (*)(QPainter&, const QRectF&);

    BrandedSignInButton(const QString& label, PaintLogo logo, int logoSize, quint32 labelColor, quint32 outline, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {m_logoSize + 48, kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static constexpr int kHeight = 48;
    PaintLogo m_logo;
    int m_logoSize;
    quint32 m_labelColor;
    quint32 m_outline;
};

// The small centred "Advanced" link with its chevron.
class DevModeToggle final : public QAbstractButton {
public:
    explicit DevModeToggle(QWidget* parent);

    void setOpen(bool open);
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 18 + 4 + 16, 36}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_open = false;
};

// The header: the mark beside the two lines, or above them on a narrow card.
class Header final : public QWidget {
public:
    explicit Header(QWidget* parent);

    QLabel* title;
    QLabel* subtitle;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int available);

    QBoxLayout* m_layout;
    ui::AppMark* m_mark;
};

// The failure banner in the error tone: icon, the text (plain) and a dismiss action.
class ErrorBanner final : public QWidget {
public:
    ErrorBanner(QWidget* parent, std::function<void()> onDismiss);

    void applyTheme();

    QLabel* text;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_icon;
    QToolButton* m_dismiss;
};

// The card: a rounded surface with a soft shadow, painted in the margin kShadowReach around it.
class FormCard final : public QWidget {
public:
    explicit FormCard(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace fc::screens::signin_parts
