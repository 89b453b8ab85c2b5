#pragma once

#include "platform/db/dbconnection.h"
#include "platform/rtl/datetime.h"

#include <QByteArray>

struct pg_conn;

// One COPY ... FROM STDIN in PostgreSQL's binary format on the libpq connection under a Qt PostgreSQL
// connection, whose driver has no COPY: the database takes the values as they are, without parsing
// a text for each. Faults raise as the connection's statements do (see RaiseDbError).
class TPgCopy
{
public:
    // Starts copying into these columns of the table and sends the format's header.
    TPgCopy(TDbConnection &connection, const QByteArray &table, const QByteArray &columns);
    // A copy not ended is abandoned, and the database keeps none of its rows.
    ~TPgCopy();
    TPgCopy(const TPgCopy &) = delete;
    TPgCopy &operator=(const TPgCopy &) = delete;

    // Rows in the binary format (see the Append functions), whole or in part.
    void Send(QByteArrayView data);
    // Ends the copy. False when the database refused the rows with the SQLSTATE `tolerated`; any other
    // refusal raises.
    bool End(const char *tolerated = nullptr);

    static constexpr char UniqueViolation[] = "23505";

    // A row of `fields` values follows; then each value, of its column's type.
    static void AppendRowStart(QByteArray &rows, int16_t fields);
    static void AppendSmallint(QByteArray &rows, int16_t value);
    static void AppendInteger(QByteArray &rows, int32_t value);
    static void AppendDouble(QByteArray &rows, double value);
    // A TIMESTAMP, to the millisecond as the text form has it.
    static void AppendTimestamp(QByteArray &rows, TDateTime value);
    // Text of a CHAR, VARCHAR or TEXT column, UTF-8.
    static void AppendText(QByteArray &rows, QByteArrayView value);

private:
    [[noreturn]] void raise(const QString &message, const QString &state = {});

    TDbConnection &m_connection;
    pg_conn *m_pg;
    bool m_copying = false;
};
