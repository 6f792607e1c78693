#pragma once
// The root view: the theme from the user's colour, the page area, the hidden streaming player hosts
// that stay mounted under every page, and the two bootstrappers that act on links from outside.

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace fc {
class AppContext;
class DeepLinkBootstrapper;
class ShareIntentBootstrapper;
} // namespace fc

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
    DeepLinkBootstrapper* m_deepLinks;
    ShareIntentBootstrapper* m_shareIntents;
};

} // namespace fc::app
