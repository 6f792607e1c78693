#include "screens/player_hosts/hidden_web_host.h"

#include "ui/components/access/component_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

namespace fc::screens {

namespace {

constexpr char kHiddenMark[] = "fcHiddenWebHost";

// What assistive technology sees of a hidden host and of anything inside it.
class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State hidden;
        hidden.invisible = true;
        hidden.offscreen = true;
        return hidden;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* hiddenAccessibleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && insideHiddenWebHost(widget) ? new HiddenAccessible(widget) : nullptr;
}

// Drops the interfaces already made for the host and everything under it, so the next query asks
// the factories again.
void forgetAccessibles(QWidget* host)
{
    QList<QWidget*> widgets = host->findChildren<QWidget*>();
    widgets.prepend(host);
    for (QWidget* widget : widgets) {
        if (QAccessibleInterface* made = ui::heldAccessible(widget))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

// The last factory installed is asked first; the web engine installs its own for its views when
// the first one is made, so ours is put back in front whenever a host marks itself.
void askOurFactoryFirst()
{
    QAccessible::removeFactory(hiddenAccessibleFactory);
    QAccessible::installFactory(hiddenAccessibleFactory);
}

void installOnce()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    // Focus that lands in a hidden host (a page that focuses itself as it loads) goes back.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        if (!now || !insideHiddenWebHost(now))
            return;
        if (old && !insideHiddenWebHost(old))
            old->setFocus(Qt::OtherFocusReason);
        else
            now->clearFocus();
    });
}

} // namespace

bool insideHiddenWebHost(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (at->property(kHiddenMark).toBool())
            return true;
    }
    return false;
}

void setHiddenWebHost(QWidget* host, bool hidden)
{
    installOnce();
    askOurFactoryFirst();
    host->setProperty(kHiddenMark, hidden);
    forgetAccessibles(host);
    if (hidden && insideHiddenWebHost(QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();
}

} // namespace fc::screens
