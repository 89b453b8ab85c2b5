#pragma once

#include "platform/data/dataerrors.h"
#include "platform/data/fieldtype.h"
#include "platform/data/params.h"
#include "platform/db/dbdriver.h"
#include "platform/db/dbfault.h"

#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <vector>

// A data-type mapping rule: fields the driver reports as SourceDataType are built as TargetDataType.
struct TDbMapRule
{
    TFieldType SourceDataType;
    TFieldType TargetDataType;
};

// A direct database connection over Qt SQL. The driver names are the suite's: "MSSQL" (QODBC),
// "ORA" (QOCI), "SQLite" (QSQLITE), "PG" (QPSQL), compared without case. Server, Port, Database,
// UserName and Password come from the caller (settings); for SQLite, Database is the file path.
//
// It connects on first use (EnsureConnected) or by SetConnected(true)/Open(); right after each connect
// it sets the session up and runs AfterConnect, whose exception fails the connect and closes the
// connection again. SQLite sessions get WAL journaling, a 10 s busy timeout, foreign keys and the
// functions of RegisterSqliteFunctions; PostgreSQL sessions are checked for standard-conforming strings
// and UTF-8, and set nothing (see checkPgSession).
//
// Each connection has its own Qt connection name and belongs to the thread that created it; use from
// another thread raises EDatabaseError. Errors of the database raise EDbEngineError with its text, or
// the exception of its fault (a full disk, a file-size limit, a lost connection: see dbfault.h).
//
// A connection the server dropped while no transaction was active is opened anew by the next
// statement (a connect that fails then raises EDbConnectionLost too); inside a transaction the loss
// is the statement's error, as the transaction is gone.
// Dynamic properties describe the database session (what a caller prepared in it), so they are
// cleared whenever the connection closes.
class TDbConnection : public QObject
{
    Q_OBJECT
public:
    explicit TDbConnection(QObject *parent = nullptr);
    ~TDbConnection() override;

    QString Name() const { return objectName(); }
    const QString &DriverName() const { return m_driverName; }
    // EDatabaseError while connected; an unknown name is refused when connecting.
    void SetDriverName(const QString &name);
    TDbDriver Driver() const { return ParseDriverName(m_driverName); }
    // The name dialect blocks "{IF name}" are chosen by; the driver name unless set.
    QString DialectName() const { return m_dialectName.isEmpty() ? m_driverName : m_dialectName; }
    void SetDialectName(const QString &name) { m_dialectName = name; }

    QString Server;
    int Port = 0; // 0: the driver's default
    QString Database;
    QString UserName;
    QString Password;
    bool LoginPrompt = false; // kept for callers that set it; there is never a prompt

    std::function<void(TDbConnection &)> AfterConnect;
    // Applied to the fields that queries build on this connection, first matching rule wins.
    std::vector<TDbMapRule> MapRules;
    TFieldType MapDataType(TFieldType type) const;

    bool Connected() const { return m_db.isOpen(); }
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    void EnsureConnected();
    // Closes a session the database dropped, when no transaction is active, so that the next statement
    // opens a new one; whether it did. Never connects, so it never fails for a database away.
    bool DropLostSession();

    // Runs one statement with the parameters its :NAME markers name; returns the rows affected.
    int ExecSQL(const QString &sql, const TParams &params = {});

    void StartTransaction(); // EDatabaseError when one is already active
    void Commit();           // a failed commit leaves the transaction to Rollback
    // Ends the transaction without its changes; nothing when none is active. It raises nothing, so it
    // never hides the error that led to it: a database that cannot roll back (SQLite ends the
    // transaction itself on a full disk, a lost connection takes it along) is disconnected instead,
    // which discards whatever is left of the transaction.
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // The open Qt database (connects first); for queries of this platform.
    QSqlDatabase SqlDatabase();
    const QString &ConnectionName() const { return m_connectionName; }
    // Raises EDatabaseError when called outside the connection's thread.
    void CheckThread() const;
    // A pool hands a connection from thread to thread: LetGo on the thread that used it, outside a
    // transaction, leaves it to none; TakeOver then makes it the calling thread's.
    void LetGo();
    void TakeOver();

signals:
    void aboutToDisconnect(); // queries drop their prepared statements

private:
    void connectNow();
    void setUpSession();
    void checkPgSession();
    void runSessionStatement(const QString &sql);
    void disconnectNow();

    QString m_driverName;
    QString m_dialectName;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_sessionOpen = false;  // opened and not yet cleaned up, even when the database dropped it
    bool m_reconnecting = false; // the last session was dropped by the database: a failed connect is its loss
    bool m_inTransaction = false;
};
