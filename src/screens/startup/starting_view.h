#pragma once
// What the window shows from the first frame until the application's state is ready (the keychain
// has answered and the trust roots are in place): the name and a line saying it is starting, on the
// default theme, so nothing slow stands between launch and the first painted screen.

#include <QWidget>

namespace fc::screens {

class StartingView : public QWidget {
    Q_OBJECT
public:
    explicit StartingView(QWidget* parent = nullptr);
};

} // namespace fc::screens
