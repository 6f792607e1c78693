#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>

namespace fc::test {

// Folder where tests may write artefacts (rendered screens, captured audio) for a person to look at.
inline QString outputDir()
{
    const QByteArray dir = qgetenv("FC_TEST_OUTPUT_DIR");
    return dir.isEmpty() ? QStringLiteral("test-output") : QString::fromLocal8Bit(dir);
}

} // namespace fc::test
