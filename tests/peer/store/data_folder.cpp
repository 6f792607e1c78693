/*
 * Keeps model snapshots as rows in an SQLite table, inside a folder that one process holds through
 * a lock file. open takes the lock before it touches the database, and attach reads a model's
 * rows, hands them to its restore hook and then registers the hook. From then on markChanged
 * collects names in m_dirty, and flush runs save for them inside one transaction. m_written, the
 * hash of the text each known row holds, ties reading to writing: attach fills it, and save uses
 * it to skip unchanged rows and to find rows whose key has gone.
 */
#include "peer/store/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include <cstdio>

namespace fc::test {

namespace {

using protocol::Json;

// These hashes live in memory for one run and are computed afresh from the row text in attach, so
// it does not matter that std::hash may give other values in another build.
std::size_t textHash(const std::string& text)
{
    return std::hash<std::string>{}(text);
}

} // namespace

// `error` doubles as the failure flag after the database block, so the caller must pass it in
// empty; leftover text would turn a good open into a failure. Each early return drops the local
// lock, which frees the folder again.
std::unique_ptr<PeerDataFolder> PeerDataFolder::open(const QString& path, QString& error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QDir().mkpath(absolute) || !QFileInfo(absolute).isDir()) {
        error = QStringLiteral("cannot make the data folder %1 (is a part of that path a file, or not yours to write?)")
                    .arg(absolute);
        return nullptr;
    }
    auto lock = std::make_unique<QLockFile>(QDir(absolute).filePath(QStringLiteral("devserver.lock")));
    // Never given up for its age: only a lock whose server no longer runs is taken over.
    lock->setStaleLockTime(0);
    // A timeout of 0 means one attempt without waiting, so a second server is refused at once.
    if (!lock->tryLock(0)) {
        // LockFailedError means another process holds the lock; other errors, such as missing
        // permission, mean the lock file could not be made.
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host;
            QString application;
            lock->getLockInfo(&pid, &host, &application);
            error = QStringLiteral("the data folder %1 is in use by another development server (process %2). Stop that "
                                   "server, or give this one another folder with --data.")
                        .arg(absolute)
                        .arg(pid);
        } else {
            error = QStringLiteral("cannot write into the data folder %1").arg(absolute);
        }
        return nullptr;
    }
    if (!QDir().mkpath(QDir(absolute).filePath(QStringLiteral("blobs")))) {
        error = QStringLiteral("cannot make the audio folder in %1").arg(absolute);
        return nullptr;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        error = QStringLiteral("Qt SQL has no SQLite driver (QSQLITE); install the Debian package libqt6sql6-sqlite");
        return nullptr;
    }
    // Qt SQL connections are registered by name for the whole process, and adding a name twice
    // replaces the first one. The random part lets several folders be open in one process.
    const QString connection = QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The inner block ends the life of the database handle and the query before removeDatabase
        // below, which needs the connection to be out of use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(QDir(absolute).filePath(QStringLiteral("records.sqlite")));
        QSqlQuery create(database);
        if (!database.open()
            || !create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS records (model TEXT NOT NULL, key TEXT NOT NULL, "
                                           "body TEXT NOT NULL, PRIMARY KEY (model, key))"))) {
            // When opening itself fails, the CREATE statement never runs and has no error text, so
            // the database's own error is shown instead.
            error = QStringLiteral("cannot open the records in %1: %2")
                        .arg(absolute, create.lastError().text().isEmpty() ? database.lastError().text() : create.lastError().text());
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(connection);
        return nullptr;
    }
    return std::unique_ptr<PeerDataFolder>(new PeerDataFolder(absolute, std::move(lock), connection));
}

PeerDataFolder::PeerDataFolder(QString path, std::unique_ptr<QLockFile> lock, QString connection)
    : m_path(std::move(path))
    , m_lock(std::move(lock))
    , m_connection(std::move(connection))
{
}

// The flush calls the save hooks, so whatever they capture must still be alive here. The lock is a
// member and is released after this body, when the connection is already closed.
PeerDataFolder::~PeerDataFolder()
{
    flush();
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QString PeerDataFolder::blobFolder() const
{
    return QDir(m_path).filePath(QStringLiteral("blobs"));
}

// With no readable row, restore is not called and the model keeps the state it started with.
bool PeerDataFolder::attach(const std::string& name, Hook hook, QString& error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT key, body FROM records WHERE model = ? ORDER BY rowid"));
    query.addBindValue(QString::fromStdString(name));
    if (!query.exec()) {
        error = QStringLiteral("cannot read the records of %1: %2").arg(QString::fromStdString(name), query.lastError().text());
        return false;
    }
    Json stored = Json::object();
    bool any = false;
    while (query.next()) {
        const std::string key = query.value(0).toString().toStdString();
        const std::string body = query.value(1).toString().toStdString();
        try {
            stored[key] = protocol::field::parse(body);
        } catch (const protocol::DecodeError& failure) {
            // Read as absent: the server starts without it, and the row stays as it is (for a look
            // at it) until the model writes that key anew.
            std::fprintf(stderr, "[devserver] the record %s/%s in %s is damaged and is left out: %s\n", name.c_str(), key.c_str(),
                         m_path.toUtf8().constData(), failure.what());
            continue;
        }
        // A damaged row never gets here, so save does not know of it and will not delete it; a
        // later write of the same key replaces it.
        m_written[{name, key}] = textHash(body);
        any = true;
    }
    // Each model leaves out what it cannot read; a model that fails anyway keeps the folder
    // untouched (saving its empty state would delete the rows).
    try {
        if (any)
            hook.restore(stored);
    } catch (const std::exception& failure) {
        error = QStringLiteral("the records of %1 in %2 do not read: %3").arg(QString::fromStdString(name), m_path, QString::fromUtf8(failure.what()));
        return false;
    }
    // The hook is registered last. A markChanged made during restore is therefore ignored, and a
    // model whose restore threw can never be saved over its rows.
    m_hooks[name] = std::move(hook);
    return true;
}

void PeerDataFolder::markChanged(const std::string& name)
{
    if (!m_hooks.contains(name))
        return;
    m_dirty.insert(name);
    if (m_flushQueued)
        return;
    // The flag folds many changes into one timer: three models marked in one pass give one flush
    // with three names. With `this` as context, the timer is dropped if the folder is destroyed
    // first.
    m_flushQueued = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

void PeerDataFolder::flush()
{
    // Cleared before saving, so a markChanged made while a hook runs can queue another flush.
    // After a direct call the timer may still fire; it then finds nothing dirty and returns.
    m_flushQueued = false;
    if (m_dirty.empty())
        return;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    database.transaction();
    // The loop walks its own copy, since a save hook may call markChanged and insert into m_dirty
    // meanwhile.
    const auto dirty = std::move(m_dirty);
    m_dirty.clear();
    for (const std::string& name : dirty)
        save(name);
    if (!database.commit())
        std::fprintf(stderr, "[devserver] could not save the records: %s\n", database.lastError().text().toUtf8().constData());
}

void PeerDataFolder::save(const std::string& name)
{
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    // `at` finds the hook because markChanged admits registered names only.
    const Json snapshot = m_hooks.at(name).save();
    std::set<std::string> keys;
    for (const auto& [key, value] : snapshot.items()) {
        keys.insert(key);
        const std::string body = protocol::field::dump(value);
        const std::size_t hash = textHash(body);
        const auto written = m_written.find({name, key});
        if (written != m_written.end() && written->second == hash)
            continue;
        QSqlQuery write(database);
        write.prepare(QStringLiteral("INSERT OR REPLACE INTO records (model, key, body) VALUES (?, ?, ?)"));
        write.addBindValue(QString::fromStdString(name));
        write.addBindValue(QString::fromStdString(key));
        write.addBindValue(QString::fromStdString(body));
        if (!write.exec()) {
            std::fprintf(stderr, "[devserver] could not save %s/%s: %s\n", name.c_str(), key.c_str(),
                         write.lastError().text().toUtf8().constData());
            continue;
        }
        // Recorded after the write succeeded; a failed row keeps its old hash and is tried again
        // at the model's next save.
        m_written[{name, key}] = hash;
    }
    // Keys the snapshot no longer has (a user whose library is gone).
    for (auto it = m_written.lower_bound({name, std::string()}); it != m_written.end() && it->first.first == name;) {
        if (keys.contains(it->first.second)) {
            ++it;
            continue;
        }
        QSqlQuery remove(database);
        remove.prepare(QStringLiteral("DELETE FROM records WHERE model = ? AND key = ?"));
        remove.addBindValue(QString::fromStdString(name));
        remove.addBindValue(QString::fromStdString(it->first.second));
        if (!remove.exec()) {
            ++it;
            continue;
        }
        it = m_written.erase(it);
    }
}

} // namespace fc::test
