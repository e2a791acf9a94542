#pragma once
// The host's shared database connection for direct reads of reference tables (the data
// module dtmDBGeral). Used by the user-interface thread only.

#include <QSqlDatabase>
#include <QString>

namespace dtmDBGeral {

// Opens "sqlite:PATH" or "postgresql://USER[:PASS]@HOST:PORT/DB", replacing any open
// connection. Raises host::EHostError when it cannot.
void Open(const QString& url);
bool IsOpen();
// The open connection; raises host::EHostError when none is open.
QSqlDatabase Database();
void Close();

} // namespace dtmDBGeral
