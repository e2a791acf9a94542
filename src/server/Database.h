#pragma once
// Database URLs, the SQL dialect differences between SQLite and PostgreSQL (kept here and
// nowhere else), and the per-thread session that owns one QtSql connection.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

namespace server {

enum class DbKind { Sqlite, Postgres };

struct DatabaseUrl {
    DbKind kind = DbKind::Sqlite;
    QString path; // SQLite file
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString name; // PostgreSQL database

    // Accepts sqlite:PATH and postgresql://USER[:PASS]@HOST[:PORT]/DB; throws
    // std::runtime_error otherwise.
    static DatabaseUrl parse(const QString& url);
    QString display() const; // without the password
};

// Everything that differs between the two databases.
struct Dialect {
    DbKind kind = DbKind::Sqlite;

    // Column types used by the schema: ${DOUBLE}, ${DATE}, ${BIGINT}, ${SERIALKEY} in DDL text.
    QString ddl(QString text) const;
    // Starts a transaction that will write. SQLite takes the write lock at once, so two
    // writers never deadlock upgrading a read lock.
    QString beginWrite() const;
    // Appended to a SELECT to lock the rows read until the transaction ends. SQLite needs
    // none: its write transaction already excludes every other writer.
    QString forUpdate() const;
    // A query answering one row when the table exists (parameter :NAME, upper case).
    QString tableExistsSql() const;
    // The statements that bound a server session's waits (PostgreSQL; SQLite's writers wait
    // only for each other, within the busy timeout).
    QStringList sessionLimits(int lockWaitMs) const;
};

// What a database failure means for the client. Every kind but OutcomeUnknown leaves nothing
// stored: the transaction was rolled back, or never began.
enum class DbFailure {
    Other,          // a fault of the server's own (a statement the database refused)
    Busy,           // a lock not granted in time, a deadlock, a serialization failure
    Unavailable,    // the database cannot be reached, or the connection to it was lost
    DiskFull,       // no room left for the data
    ReadOnly,       // the database refuses writes
    OutcomeUnknown, // the connection was lost during COMMIT: it may have committed
};

// Raised for any database failure; the server answers it by its kind (docs/protocol.md).
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& what, DbFailure failure = DbFailure::Other,
                     bool beforeAnyStatement = false)
        : std::runtime_error(what), failure_(failure), beforeAnyStatement_(beforeAnyStatement) {}
    DbFailure failure() const { return failure_; }
    bool busy() const { return failure_ == DbFailure::Busy; }
    // The failure came before any statement of the request succeeded on this connection (a
    // connection that went stale in the pool): nothing of the request ran.
    bool beforeAnyStatement() const { return beforeAnyStatement_; }

private:
    DbFailure failure_;
    bool beforeAnyStatement_;
};

// One connection, used only by the thread that opened it, with its prepared statements.
class Session {
public:
    // lockWaitMs bounds the wait for another writer's lock (then the statement fails busy).
    // mayCreate: a missing SQLite file is created; otherwise opening it fails.
    Session(const DatabaseUrl& url, const QString& connectionName, int lockWaitMs = 10000,
            bool mayCreate = true);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Dialect& dialect() const { return dialect_; }
    QSqlDatabase& db() { return db_; }

    // A statement prepared once per session and kept (the most recently used ones, up to
    // kMaxStatements); the caller binds and runs it.
    QSqlQuery& prepared(const QString& sql);
    // Frees the statements pushed out of the cache; call it when no query reference taken
    // from this session is in use any more (between requests).
    void releaseRetired() { retired_.clear(); }
    static constexpr qsizetype kMaxStatements = 64;
    // The prepared statements this connection holds, kept or retired.
    qsizetype statementsHeld() const { return statements_.size() + retired_.size(); }
    // Runs a prepared statement; throws DbError with the driver's text on failure.
    void exec(QSqlQuery& query);
    // Prepares (kept), binds the values by name and runs.
    QSqlQuery& run(const QString& sql, const QVariantHash& values = {});
    // The same with the values bound in order to the statement's '?' marks: no names to build
    // and look up, for statements with many values. (Not an overload of run: a braced list of
    // pairs would read as either.)
    QSqlQuery& runPositional(const QString& sql, const QVariantList& values);
    // Runs a statement once, without keeping it (DDL, transaction control).
    void execDirect(const QString& sql);
    // For a statement run on the connection's own handle, outside QtSql (DirectRead.h): the
    // results QtSql still holds are let go first, and its failure is raised as run raises it.
    void releaseResults();
    [[noreturn]] void raise(const QSqlError& error, const QString& sql) const { fail(error, sql); }
    void ranDirectly() { succeeded(); }

    // The key the client gave the request under way (header Idempotency-Key), empty when
    // none: a write repeated under the same key is answered again, not stored twice.
    const QString& requestKey() const { return requestKey_; }
    // Who makes the request under way: the signed-in user, or the name the holder of the
    // server's own token gave. The history of the samples records it.
    const QString& user() const { return user_; }
    void setUser(const QString& user) { user_ = user; }
    // The digest of the request's body, stored with the key: the same key with another body
    // is another sample, refused.
    const QString& requestDigest() const { return requestDigest_; }
    // A request starts: its key and digest (empty when none); no statement of it ran yet.
    void beginRequest(const QString& key, const QString& digest);

    // PostgreSQL: the server process of this connection (0 on SQLite).
    int backendPid() const { return backendPid_; }
    // Breaks off whatever the connection waits for (another thread may call it): the
    // statement under way fails as a lost connection. PostgreSQL only.
    void interrupt();
    // SQLite: false when the file opened is no longer at its path (removed or replaced):
    // whatever is written now is lost with it.
    bool fileStillThere() const;

    void beginWrite();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return inTransaction_; }

private:
    // Throws DbError for a failed statement, marked busy when it only waited too long for a lock.
    [[noreturn]] void fail(const QSqlError& error, const QString& sql, const char* what = "") const;
    void succeeded() { ++statementsRun_; }

    QString name_;
    Dialect dialect_;
    QSqlDatabase db_;
    struct Statement {
        std::shared_ptr<QSqlQuery> query;
        quint64 used = 0;
    };
    QHash<QString, Statement> statements_;
    QList<std::shared_ptr<QSqlQuery>> retired_; // out of the cache, maybe still referenced
    quint64 uses_ = 0;
    bool inTransaction_ = false;
    QString requestKey_;
    QString user_;
    QString requestDigest_;
    qint64 statementsRun_ = 0; // in the request under way
    int backendPid_ = 0;
    int socket_ = -1; // PostgreSQL's, for interrupt()
    QString path_;    // SQLite's file, and its identity when opened
    quint64 device_ = 0, inode_ = 0;
};

// Rolls back on scope exit unless committed.
class Transaction {
public:
    explicit Transaction(Session& session) : session_(session) { session_.beginWrite(); }
    ~Transaction() {
        if (session_.inTransaction())
            session_.rollback();
    }
    void commit() { session_.commit(); }

private:
    Session& session_;
};

} // namespace server
