/*
 * Joins the SQL lines into CommandText just before the base class opens; without lines,
 * CommandText stays as set.
 */
#include "framework/sclientdataset.h"

QString SClientDataSet::SQLText() const
{
    QString text;
    for (const QString &line : SQL)
        text += line + QStringLiteral("\r\n");
    return text;
}

void SClientDataSet::InternalOpen()
{
    if (!SQL.isEmpty())
        CommandText = SQLText();
    TClientDataSet::InternalOpen();
}
