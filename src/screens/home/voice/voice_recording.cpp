// The voice command dialog's recording: where recordings go, starting the microphone and stopping it,
// with the transcription of what it heard.
#include "screens/home/voice/home_voice.h"

#include "l10n/app_localizations.h"
#include "services/rest/humanize_error.h"
#include "util/detached_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace fc::screens {

using l10n::AppLocalizations;

// Only reports the folder: it exists once newRecordingPath() has run, so before the first
// recording, or when the folder could not be made, the answer is none.
std::optional<QString> AiCommandDialog::recordingFolder() const
{
    if (!m_folder || !m_folder->isValid())
        return std::nullopt;
    return m_folder->path();
}

std::optional<QString> AiCommandDialog::newRecordingPath()
{
    // Made on first use and shared by later recordings. A folder that could not be made stays in
    // m_folder, so later calls fail at the isValid() check instead of trying again.
    if (!m_folder) {
        const QString root = m_in.recordingRoot.isEmpty() ? QDir::tempPath() : m_in.recordingRoot;
        // QTemporaryDir makes the folder with a random name, readable by this user only (0700).
        m_folder = std::make_unique<QTemporaryDir>(QDir(root).filePath(QStringLiteral("floorcast-voice-XXXXXX")));
    }
    if (!m_folder->isValid())
        return std::nullopt;
    // Milliseconds scaled by 1000, so the last three digits are zero and two calls within one
    // millisecond give the same name. The exclusive open below then refuses the second while the
    // first file exists.
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QString path = m_folder->filePath(QStringLiteral("floorcast-voice-%1.m4a").arg(micros));
    QFile file(path);
    // Created here, exclusively: a file that already stands at the path is never written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::nullopt;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.close();
    return path;
}

QCoro::Task<> AiCommandDialog::startRecording()
{
    // m_starting is set before the first co_await, so a second call made during that wait ends
    // here.
    if (m_thinking || m_running || m_starting || m_recording || m_transcribing || !m_recorder)
        co_return;
    // The dialog can be destroyed during an await. This pointer then turns null, and it must be
    // tested before any member is touched again.
    QPointer<AiCommandDialog> self(this);
    m_starting = true;
    m_error.reset();
    m_status = AppLocalizations::voiceStatusStarting();
    sync();
    std::optional<QString> created;
    try {
        if (!m_recorder->mayUse()) {
            m_status.reset();
            m_error = AppLocalizations::voicePermissionDenied();
        } else {
            created = newRecordingPath();
            // Thrown so that this failure takes the same way out as a recorder that fails to
            // start: the catch block below sets the message and clears the status.
            if (!created)
                throw std::runtime_error(AppLocalizations::voiceRecorderFailed().toStdString());
            const QString path = *created;
            co_await m_recorder->start(path);
            if (!self) {
                QFile::remove(path);
                co_return;
            }
            m_recording = true;
            m_recordingPath = path;
            // From here m_recordingPath answers for the file. Clearing this keeps the catch block
            // from deleting a running recording if a later step throws.
            created.reset();
            m_status = AppLocalizations::voiceStatusRecording();
            if (m_capTimer)
                m_capTimer->cancel();
            // Reaching the cap counts as a normal stop with submitAfter set, so what was said so
            // far is still transcribed and submitted.
            m_capTimer = m_in.scheduler.singleShot(kRecordingCap, [self] {
                if (self)
                    startDetached(self->stopRecording(true), QStringLiteral("voice cap"));
            });
        }
    } catch (...) {
        const auto failure = std::current_exception();
        if (!self)
            co_return;
        if (created)
            QFile::remove(*created);
        m_error = humanizeError(failure);
        m_status.reset();
    }
    if (!self)
        co_return;
    m_starting = false;
    sync();
}

QCoro::Task<> AiCommandDialog::stopRecording(bool submitAfter)
{
    if (m_starting || m_transcribing)
        co_return;
    QPointer<AiCommandDialog> self(this);
    // Cancelled before the first await, so the cap cannot ask for a second stop while this one is
    // waiting.
    if (m_capTimer) {
        m_capTimer->cancel();
        m_capTimer.reset();
    }
    // The recorder may report another path than the one it was given. Both are kept so that
    // removeAll() can delete both; if stop() throws or reports none, the given path is used.
    const std::optional<QString> asked = m_recordingPath;
    std::optional<QString> file = asked;
    if (m_recording && m_recorder) {
        // Nothing else may start while the recorder finalises its file.
        m_transcribing = submitAfter;
        std::optional<QString> written;
        try {
            written = co_await m_recorder->stop();
        } catch (...) {
        }
        if (!self) {
            if (written)
                QFile::remove(*written);
            co_return;
        }
        m_transcribing = false;
        if (written)
            file = written;
    }
    m_recording = false;
    m_recordingPath.reset();
    m_status.reset();
    // Captures copies of the paths rather than the dialog, so it can still run after the dialog is
    // gone.
    const auto removeAll = [asked, file] {
        if (file)
            QFile::remove(*file);
        if (asked)
            QFile::remove(*asked);
    };
    if (!submitAfter || !file) {
        removeAll();
        sync();
        co_return;
    }
    // This copy of the shared pointer keeps the service alive across the await, even if the dialog
    // closes meanwhile.
    const std::shared_ptr<VoiceApi> api = m_in.voiceApi.value();
    if (!api) {
        removeAll();
        m_error = AppLocalizations::voiceSignInFirst();
        sync();
        co_return;
    }
    m_transcribing = true;
    m_status = AppLocalizations::voiceStatusTranscribing();
    m_error.reset();
    sync();
    try {
        const VoiceTranscriptionResponse answer = co_await api->transcribeAudio(*file);
        // No early return when the dialog is gone, because the files still have to be removed
        // below.
        if (self) {
            const QString transcript = QString::fromStdString(answer.transcript).trimmed();
            if (!answer.configured) {
                m_error = AppLocalizations::voiceNotConfigured();
            } else if (transcript.isEmpty()) {
                m_error = AppLocalizations::voiceNoSpeech();
            } else {
                m_transcript->setPlainText(transcript);
                m_transcript->moveCursor(QTextCursor::End);
                // m_transcribing stays set until submit() finishes, which keeps a new recording
                // from starting. The dialog may close during this wait too, hence the second test
                // of self after the cleanup.
                co_await submit();
            }
        }
    } catch (...) {
        const auto failure = std::current_exception();
        if (self)
            m_error = humanizeError(failure);
    }
    removeAll();
    if (!self)
        co_return;
    m_transcribing = false;
    m_status.reset();
    sync();
}

} // namespace fc::screens
