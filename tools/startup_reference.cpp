// The simplest Qt program that does what the client's start-up does on screen: one window with a
// label. tools/bench_startup.sh launches it beside the client in the same run, with the same trace.
#include "startup_trace.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* content = new QWidget(&window);
    window.setCentralWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Floorcast"), content));
    window.resize(1280, 800);
    fc::host::installStartupTrace(&window, content);
    window.show();
    return app.exec();
}
