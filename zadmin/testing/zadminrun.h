#pragma once

// Runs the zadmin binary built beside the tests, as a user would.

#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

struct TZadminRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

inline TZadminRun RunZadminProgram(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(ZADMIN_PROGRAM), arguments);
    if (!process.waitForStarted(30'000))
        return {-1, {}, process.errorString()};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished(10'000);
        return {-1, {}, QStringLiteral("zadmin did not finish")};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

inline std::ostream &operator<<(std::ostream &out, const TZadminRun &run)
{
    return out << "exit " << run.ExitCode << "\nstdout: " << run.Out.toStdString()
               << "\nstderr: " << run.Err.toStdString();
}

// A connection of the test's own to an SQLite file that zadmin works on.
inline std::unique_ptr<TDbConnection> OpenSqlite(const QString &path)
{
    auto connection = std::make_unique<TDbConnection>();
    connection->SetDriverName(QStringLiteral("SQLite"));
    connection->Database = path;
    connection->Open();
    return connection;
}

// The first column of the statement's first row, as a number.
inline qint64 ScalarOf(TDbConnection &connection, const QString &sql)
{
    TDbQuery query;
    query.SetConnection(&connection);
    query.SetSQL({sql});
    query.Open();
    return query.Fields().front()->AsInteger();
}
