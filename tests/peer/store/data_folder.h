#pragma once
// The development server's data folder: what a server keeps between runs.
//
//   <folder>/devserver.lock    held while a server runs on the folder; a second server is refused
//   <folder>/records.sqlite    the models' snapshots (SQLite through Qt SQL), one row per model and
//                              top-level key of its snapshot
//   <folder>/blobs/<sha>       the audio files, as plain files named by their content hash
//
// A model joins with one snapshot hook (attach): its stored snapshot is restored at once, and after
// markChanged its new snapshot is saved on the next pass of the event loop, together with every
// other change of that pass. Only the rows whose text changed are written. Whatever is pending is
// saved when the folder is closed.

#include "protocol/json_fields.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace fc::test {

class PeerDataFolder : public QObject {
    Q_OBJECT
public:
    struct Hook {
        std::function<protocol::Json()> save;
        std::function<void(const protocol::Json&)> restore;
    };

    // Opens `path`, making it when it is missing. None, with `error` saying why, when the folder
    // cannot be made or written, another server holds it, or its records cannot be opened.
    static std::unique_ptr<PeerDataFolder> open(const QString& path, QString& error);
    ~PeerDataFolder() override;

    QString path() const { return m_path; }
    QString blobFolder() const;

    // Restores the model `name` from its stored snapshot, when there is one, and keeps its hook for
    // saving. A row that is not JSON is left out (logged); what the JSON holds is the model's to
    // check. False, with `error`, when the records cannot be read at all.
    bool attach(const std::string& name, Hook hook, QString& error);
    // Saves the model's snapshot on the next pass of the event loop.
    void markChanged(const std::string& name);
    // Saves every model marked changed, now.
    void flush();

private:
    PeerDataFolder(QString path, std::unique_ptr<QLockFile> lock, QString connection);
    void save(const std::string& name);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QString m_connection; // the Qt SQL connection's name
    std::map<std::string, Hook> m_hooks;
    std::set<std::string> m_dirty;
    bool m_flushQueued = false;
    // What each row holds now: (model, key) -> its text's hash.
    std::map<std::pair<std::string, std::string>, std::size_t> m_written;
};

} // namespace fc::test
