#pragma once

// A zappserver on SQLite or on a database of the test PostgreSQL cluster, seeded with hours data,
// for the process's tests.

#include "platform/db/dbrows.h"
#include "platform/db/testing/pgcluster.h"
#include "server/process/testing/hoursclient.h"
#include "server/testing/pgserversettings.h"
#include "server/testing/serverprocess.h"

#include <atomic>
#include <thread>

namespace hoursdata {

inline const QString Password = QStringLiteral("clave-horas-1");

// A fresh database of the cluster per call, so every test starts empty.
inline TServerDatabaseSettings FreshPgDatabase()
{
    static std::atomic<int> counter = 0;
    const PgConnectionParams &cluster = PgTestEnvironment::Cluster()->Params();
    const QString name = QStringLiteral("zm_hours_%1").arg(++counter);
    TDbConnection admin;
    admin.SetDriverName(QStringLiteral("PG"));
    admin.Server = cluster.Host;
    admin.Port = cluster.Port;
    admin.Database = cluster.Database;
    admin.UserName = cluster.UserName;
    admin.Password = cluster.Password;
    admin.ExecSQL(QStringLiteral("CREATE DATABASE ") + name);
    return PgServerSettings(cluster, name);
}

// Server, seeded database and a direct connection to it for the checks.
class THoursServer
{
public:
    THoursServer(const TServerDatabaseSettings &settings, const THoursSeed &seed,
                 const QStringList &serverArguments = {})
        : Server(settings), m_database(Server.Database())
    {
        Server.AddUser(QStringLiteral("ANA"), Password, QStringLiteral("A"), {Company, OtherCompany});
        Server.AddUser(QStringLiteral("LUIS"), Password, QStringLiteral("A"), {OtherCompany});
        Db = m_database.OpenConnection();
        Seed(*Db, seed);
        Server.Start(serverArguments);
    }

    std::unique_ptr<THoursClient> Client(const QString &user = QStringLiteral("ANA"),
                                         int16_t company = Company, qint32 session = 0)
    {
        return std::make_unique<THoursClient>(Server.Host(), Server.Port(), user, Password, company, session);
    }

    // GN_DLOGE texts of a session, in the order written.
    QStringList LogTexts(qint32 session)
    {
        TParams params;
        params.CreateParam(ftSmallint, QStringLiteral("C"), ptInput).SetAsSmallInt(Company);
        params.CreateParam(ftInteger, QStringLiteral("S"), ptInput).SetAsInteger(session);
        QStringList texts;
        ForEachRow(*Db,
                   QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = :C AND RMT_LOGP = :S "
                                  "ORDER BY RMT_ERRO"),
                   params, [&](const TDataSet &row) {
                       texts << row.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
                   });
        return texts;
    }

    TServerProcess Server;
    std::unique_ptr<TDbConnection> Db;

private:
    TServerDatabase m_database;
};

// The whole range of the seed run for the form's session from a connection and a thread of its own,
// as the module's run thread sends it, while the test goes on with the form's connection.
class TBackgroundRun
{
public:
    TBackgroundRun(THoursServer &world, const THoursClient &form, TDateTime lastDay)
        : m_guid(rtl::CreateGUIDString()), m_thread([&world, &form, lastDay, this] {
              auto thread = world.Client(form.User, form.Company, form.Session);
              m_answer = thread->Procesar(m_guid, FirstDay(), lastDay);
              m_finished = true;
          })
    {
    }
    ~TBackgroundRun()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool Finished() const { return m_finished; }
    const QString &Guid() const { return m_guid; }
    // Waits for the run's end.
    const TGenericAnswer &Answer()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_answer;
    }

private:
    const QString m_guid;
    TGenericAnswer m_answer;
    std::atomic<bool> m_finished = false;
    std::thread m_thread;
};

} // namespace hoursdata
