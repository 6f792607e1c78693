#include "floorcast_app.h"

#include "session/app_context.h"
#include "ui/theme/app_theme.h"

#include <QStackedLayout>

namespace fc::app {

namespace {

// Streaming player pages run in hidden hosts under every page; they draw nothing until this
// device is the master of a room with a streaming song.
QWidget* hiddenPlayerHost(const QString& name, QWidget* parent)
{
    auto* host = new QWidget(parent);
    host->setObjectName(name);
    host->setFixedSize(1, 1);
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    host->setFocusPolicy(Qt::NoFocus);
    host->hide();
    return host;
}

} // namespace

FloorcastApp::FloorcastApp(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("FloorcastApp"));
    setWindowTitle(QStringLiteral("Floorcast"));
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
    hiddenPlayerHost(QStringLiteral("YouTubePlayerHost"), this);
    hiddenPlayerHost(QStringLiteral("YouTubeWatchHost"), this);
    setAutoFillBackground(true);
    applyTheme();
}

void FloorcastApp::setPage(QWidget* page)
{
    if (m_page) {
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    if (page) {
        m_stack->addWidget(page);
        m_stack->setCurrentWidget(page);
    }
}

void FloorcastApp::applyTheme()
{
    setPalette(ui::buildAppTheme(ui::seedColor(ui::kDefaultThemeSeed)));
}

} // namespace fc::app
