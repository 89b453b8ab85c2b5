#pragma once

#include "platform/data/fieldtype.h"
#include "platform/db/dbdriver.h"

#include <QSqlQuery>
#include <QStringList>
#include <vector>

class TDbConnection;

// A result column as the driver describes it.
struct TDbColumn
{
    QString Name;
    TFieldType DataType = ftUnknown; // ftUnknown: judge by the values (SQLite expressions)
    int Size = 0;
    QString Table;        // the table the column is read from; empty for an expression
    bool Renamed = false; // known to be a table column under another name (an alias)
};

// The columns of a query that has just run (SQLite: before its rows are read).
std::vector<TDbColumn> DescribeColumns(QSqlQuery &query, TDbDriver driver);

// The field type of an SQL type declaration ("VARCHAR(40)", "NUMERIC(12,2)", "DATETIME"); size gets
// the length of string types. ftUnknown for a declaration it does not know.
TFieldType FieldTypeOfDeclaration(const QString &declaration, int &size);
// The field type for a column without a declared type, from one of its non-null values.
TFieldType FieldTypeOfValue(const QVariant &value);

// What the database tells about a table's columns, names upper-cased.
struct TDbTableInfo
{
    QStringList Key;
    QStringList AutoIncrement;
};
// The primary key and the columns the database numbers itself (SQLite AUTOINCREMENT, PostgreSQL
// serial and identity columns); empty where the driver cannot tell. table must be a plain identifier.
TDbTableInfo ReadTableInfo(TDbConnection &connection, const QString &table);
