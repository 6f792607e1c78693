#pragma once
// Application-wide key filter for the full-screen keys (F11, Escape). It sees each key press once,
// at the widget that would receive it, before that widget does; a key it does not use continues to
// the widget unchanged.

#include <QObject>

namespace fc {
class FullScreenController;
}

namespace fc::ui {

class FullScreenKeyFilter : public QObject {
public:
    FullScreenKeyFilter(FullScreenController& controller, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FullScreenController& m_controller;
};

} // namespace fc::ui
