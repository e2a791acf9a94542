#pragma once
// The application server as an object: opens the database, serves the remote data modules
// over HTTP+JSON (asynchronous transport, database work on a fixed pool of threads), and
// stops cleanly. est-server is a thin main over it; the
// suite runs it in-process for its embedded default.

#include <server/HttpServer.h>
#include <server/SignIns.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace server {

struct ServerOptions {
    QString databaseUrl;          // sqlite:PATH or postgresql://USER[:PASS]@HOST:PORT/DB
    QString listen = "127.0.0.1"; // address to bind
    int port = 0;                 // 0 picks a free port
    QString token;                // required as "Authorization: Bearer <token>"; empty: none,
                                  // accepted only on a loopback address
    QStringList hostNames;        // names clients use for this server (Host header), besides
                                  // IP literals, "localhost" and the machine's name
    QString tlsCertFile;          // PEM certificate chain and key: TLS only
    QString tlsKeyFile;
    bool init = false;    // create the schema when missing
    int demoScale = 0;    // fill demo data into an empty database (0 = none)
    int threads = 8;      // worker threads, each with its own database connection
    int queueLimit = 256; // requests waiting for a worker; beyond it 503
    int ioThreads = 1;    // threads of the HTTP transport
    // How long a write waits for another writer's lock before the request is answered 503
    // (well within the desktop's 120 s, so that it never gives up on a write still to come).
    // On PostgreSQL a session idle inside a transaction for half of it (its server frozen) is
    // ended, so a frozen peer holds a lock for less than this wait.
    int lockWaitMs = 10000;
    // The most a request works on its database connection before the connection is broken
    // off (a database that stopped answering) and the request answered 503.
    int requestDeadlineMs = 15000;
    HttpLimits limits; // deadlines, body limit, backlog
    // How long a session opened at sign-in lasts (a shift), and the clock it is measured by.
    std::chrono::seconds sessionLife{12 * 3600};
    std::function<WallClock::time_point()> clock = [] { return WallClock::now(); };
};

class EmbeddedServer {
public:
    explicit EmbeddedServer(ServerOptions options);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Prepares the database and starts serving; returns the listening port.
    // Throws std::runtime_error when the database or the address cannot be used.
    int start();
    // Stops accepting, finishes the requests under way (within limits.stopTimeout) and joins
    // the workers.
    void stop();
    // The most prepared statements one of its database connections has held between two
    // requests (the connections keep a bounded number).
    qsizetype mostStatementsHeld() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
