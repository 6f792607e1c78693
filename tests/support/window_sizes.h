#pragma once
// Renders a widget at the four window sizes (phone, medium, expanded, studio) into the tests' output
// folder as "<name>-<width>x<height>.png", for a person to look at; the widget gets its size back.

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace fc::test {

inline void renderAtWindowSizes(QWidget& widget, const QString& name)
{
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
    QDir().mkpath(outputDir());
    const QSize before = widget.size();
    for (const QSize size : sizes) {
        widget.resize(size);
        QCoreApplication::processEvents();
        widget.grab().save(QDir(outputDir()).filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
    }
    widget.resize(before);
    QCoreApplication::processEvents();
}

} // namespace fc::test
