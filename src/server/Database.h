#pragma once
// Database URLs, the SQL dialect differences between SQLite and PostgreSQL (kept here and
// nowhere else), and the per-thread session that owns one QtSql connection.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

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
};

// Raised for any database failure; becomes a 500 answer, or a 503 when the database was
// only busy with another writer (a lock not granted in time, a deadlock, a serialization
// failure): the transaction was rolled back and the same request may simply be sent again.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& what, bool busy = false)
        : std::runtime_error(what), busy_(busy) {}
    bool busy() const { return busy_; }

private:
    bool busy_ = false;
};

// One connection, used only by the thread that opened it, with its prepared statements.
class Session {
public:
    // lockWaitMs bounds the wait for another writer's lock (then the statement fails busy).
    Session(const DatabaseUrl& url, const QString& connectionName, int lockWaitMs = 30000);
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

    // The key the client gave the request under way (header Idempotency-Key), empty when
    // none: a write repeated under the same key is answered again, not stored twice.
    const QString& requestKey() const { return requestKey_; }
    void setRequestKey(const QString& key) { requestKey_ = key; }
    // Who makes the request under way: the signed-in user, or the name the holder of the
    // server's own token gave. The history of the samples records it.
    const QString& user() const { return user_; }
    void setUser(const QString& user) { user_ = user; }

    void beginWrite();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return inTransaction_; }

private:
    // Throws DbError for a failed statement, marked busy when it only waited too long for a lock.
    [[noreturn]] void fail(const QSqlError& error, const QString& sql, const char* what = "") const;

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
