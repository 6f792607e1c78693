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

// For tests of the sound server through Qt Multimedia. Its client is a library-global object that
// disconnects from the server in an exit handler while the client library's own thread may still be
// closing the stream a test used; under load that race aborts or crashes the process after every
// test passed. A test that opened a stream calls this: the process then ends as soon as the
// application object is gone, without running library exit handlers.
void endWithoutLibraryExitHandlers();

} // namespace fc::test
