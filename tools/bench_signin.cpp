// From a ready context to the painted sign-in form, run by hand (never a test):
//   ./build/tools/bench_signin [runs]
// One run = building the form over the composition root's services, laying it out at 800×1000,
// showing it and painting it once; then it is deleted. Beside it, the same steps for a bare widget
// with one line edit and one button, the least a sign-in form can be. Both under the application's
// theme (palette, font and style sheet), offscreen. Goal: the form painted within 30 ms.
#include "app/app_context.h"
#include "screens/signin/connect_form.h"
#include "ui/theme/app_style.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace fc;

namespace {

struct Figures {
    double median = 0;
    double worst = 0;
};

// Builds, shows and paints the widget `make` returns, `runs` times; the milliseconds of each run.
Figures measure(int runs, const std::function<QWidget*()>& make)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        QWidget* widget = make();
        widget->resize(800, 1000);
        widget->show();
        QApplication::processEvents(); // polish, layout
        widget->repaint();             // the first frame, every child included
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        delete widget;
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);

    // The ready context: every holder and service made, the saved address read.
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    while (!context.serverUrl().isLoaded())
        QApplication::processEvents();

    // One warm-up of each, so neither pays for the first font and glyph loads alone.
    const auto form = [&] {
        return static_cast<QWidget*>(new screens::ConnectForm(
            {.auth = context.authService(), .serverUrl = context.serverUrl(), .initialSession = context.initialSession(),
             .connection = context.connection()}));
    };
    const auto reference = [] {
        auto* widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        layout->addWidget(new QLineEdit(widget));
        layout->addWidget(new QPushButton(QStringLiteral("Sign in"), widget));
        return widget;
    };
    measure(1, reference);
    measure(1, form);

    const Figures bare = measure(runs, reference);
    const Figures signIn = measure(runs, form);
    std::printf("ready context -> painted, %d runs, 800x1000 offscreen\n", runs);
    std::printf("  sign-in form         median %6.2f ms   worst %6.2f ms   (goal 30 ms)\n", signIn.median, signIn.worst);
    std::printf("  line edit + button   median %6.2f ms   worst %6.2f ms\n", bare.median, bare.worst);
    return 0;
}
