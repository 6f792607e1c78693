#pragma once
// The pieces the library's dialogs are made of: a dialog overlay with a column of title, content
// and right-aligned actions, texts and buttons in the theme's colours. The dialogs are in-window
// overlays (ModalOverlay) that complete with their result when they close.

#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace fc::screens {

QString dialogCss(quint32 argb);
// The options of an error notice.
ui::SnackBarOptions errorNotice();

enum class DialogButtonStyle { text, filled, tonal, destructive };
// A push button named by its label; the destructive look uses the error colours while enabled and
// neutral ones while disabled.
QPushButton* dialogButton(const QString& label, const QString& objectName, DialogButtonStyle style, QWidget* parent);

// A dialog's content: the title (headline), the body column and the actions row.
class DialogColumn : public QWidget {
    Q_OBJECT
public:
    DialogColumn(ui::ModalOverlay& route, const QString& title, const QString& name);

    ui::ModalOverlay& route() const { return m_route; }
    QVBoxLayout* body() const { return m_body; }
    // Adds an action at the end of the row.
    void addAction(QWidget* action);
    QLabel* addText(const QString& text, const QString& objectName = {}, bool muted = true);
    QLabel* titleLabel() const { return m_title; }

private:
    ui::ModalOverlay& m_route;
    QLabel* m_title;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
};

// A dialog overlay over `context`'s window; the content is made by `make` with the overlay.
ui::ModalOverlay* openLibraryDialog(QWidget* context, const std::function<QWidget*(ui::ModalOverlay&)>& make, int maxWidth = 560);

} // namespace fc::screens
