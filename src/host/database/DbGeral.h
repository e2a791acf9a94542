#pragma once
// The host's shared database connection for direct reads of reference tables (the data
// module dtmDBGeral). Used by the user-interface thread only.
//
// The connection is opened when a read needs it and closed after it has been idle for the
// configured time (setting database_idle, in seconds; 300 by default), so a desktop left alone
// holds no connection of the database server. A read whose connection was lost (the database
// restarted) opens a new one and runs once more (Exec).

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantHash>

namespace dtmDBGeral {

// Takes "sqlite:PATH" or "postgresql://USER[:PASS]@HOST:PORT/DB" as the database of the reads,
// replacing any other, and opens it now. Raises host::EHostError when it cannot.
void Open(const QString& url);
// Whether a database was given (its connection may be closed while idle).
bool IsOpen();
// Whether the connection itself is open now.
bool IsConnected();
// The connection, opened again when it was closed; raises host::EHostError when no database
// was given or it cannot be reached.
QSqlDatabase Database();
// Runs a read with its named values (":NAME"), mending a lost connection once.
QSqlQuery Exec(const QString& sql, const QVariantHash& values = {});
void Close();

// The idle time after which the connection is closed; read from the configuration at Open.
int IdleSeconds();

} // namespace dtmDBGeral
