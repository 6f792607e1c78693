#pragma once
// The root view: the theme from the user's colour, the page area, and the hidden streaming player
// hosts that stay mounted under every page.

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace fc {
class AppContext;
}

namespace fc::app {

class FloorcastApp : public QWidget {
    Q_OBJECT
public:
    FloorcastApp(AppContext& context, QWidget* parent = nullptr);

    // Replaces the page shown under the player hosts.
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }

private:
    void applyTheme();

    AppContext& m_context;
    QPointer<QWidget> m_page;
    QStackedLayout* m_stack;
};

} // namespace fc::app
