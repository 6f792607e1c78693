#pragma once
// The panel a list or screen shows when it has nothing to show: an icon in a circle, a title, an
// optional message and optional actions, centred and at most `maxWidth` wide. Given a bounded
// height it fills it, stays vertically centred, and scrolls when its content is taller.

#include <QList>
#include <QScrollArea>

#include <optional>

namespace fc::ui {

class TextBlock;

enum class AppEmptyStateSize { compact, regular };

struct AppEmptyStateConfig {
    char16_t icon = 0;
    QString title;
    std::optional<QString> message;
    QList<QWidget*> actions;
    AppEmptyStateSize size = AppEmptyStateSize::regular;
    int maxWidth = 360; // 420 for the empty queue
};

class AppEmptyState final : public QScrollArea {
    Q_OBJECT
public:
    explicit AppEmptyState(AppEmptyStateConfig config, QWidget* parent = nullptr);

    // As tall as its content when there is room; it shrinks (and then scrolls) when there is not.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The centred column itself (its width is at most maxWidth).
    QWidget* panel() const { return m_panel; }
    QWidget* iconCircle() const { return m_circle; }
    TextBlock* titleBlock() const { return m_title; }
    // Null when there is no message (absent or empty): then no line and no gap for it.
    TextBlock* messageBlock() const { return m_message; }
    // Null without actions.
    QWidget* actionsRow() const { return m_actions; }

private:
    QWidget* m_panel;
    QWidget* m_circle;
    TextBlock* m_title;
    TextBlock* m_message = nullptr;
    QWidget* m_actions = nullptr;
};

} // namespace fc::ui
