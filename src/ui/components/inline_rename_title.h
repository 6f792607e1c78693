#pragma once
// A heading that turns into a text field in place when tapped. Enter or moving the focus away
// saves (trimmed; a blank text or the unchanged title renames nothing); Escape cancels. The shown
// title changes only when the owner passes the new name back through setTitle. From the keyboard,
// it is a stop of the Tab chain named by its title: Enter, Space or F2 start editing. To a screen
// reader it is a button named by its title whose press starts editing.

#include "ui/theme/app_theme.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace fc::ui {

class InlineRenameTitle final : public QWidget {
    Q_OBJECT
public:
    InlineRenameTitle(const QString& title, std::optional<TextStyle> style, std::function<void(const QString&)> onRename,
                      QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The width the title takes uncut, its pencil included: what a row must leave it to show it whole.
    int wholeTitleWidth() const;
    bool isEditing() const { return m_editing; }
    QLineEdit* field() const { return m_field; }

    void begin();
    void commit();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Back to the title; the focus with it when the field had it.
    void showDisplay();
    // The pencil's colour for the focus, the pointer and the theme now.
    void refreshPencil();
    void elide();

    QString m_title;
    std::function<void(const QString&)> m_onRename;
    bool m_editing = false;
    bool m_returnCommitted = false;
    bool m_hovering = false;
    QLabel* m_label;
    QLabel* m_pencil;
    QWidget* m_display;
    QLineEdit* m_field;
    QStackedLayout* m_stack;
};

} // namespace fc::ui
