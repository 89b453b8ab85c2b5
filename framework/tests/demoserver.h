#pragma once

// A real zappserver on a fresh database with the demo data (company 1, prototypes 10 and 11; 3
// employees unless a test asks for more) and the user ANA of companies 1 and 2.

#include "framework/sdcomconnection.h"
#include "framework/session.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"
#include "zadmin/demodata.h"

#include <gtest/gtest.h>

inline const QString DemoUser = QStringLiteral("ANA");
inline const QString DemoPassword = QStringLiteral("clave-marco-7");
inline const QDate DemoFrom(2024, 3, 4);
constexpr int DemoDays = 5;

class DemoServer : public ::testing::Test
{
protected:
    explicit DemoServer(int employees = 3) : m_employees(employees) {}

    void SetUp() override
    {
        m_server.AddUser(DemoUser, DemoPassword, QStringLiteral("A"), {1, 2});
        TServerDatabase database(m_server.Database());
        LoadDemo(*database.OpenConnection(), TDemoOptions{m_employees, DemoFrom, DemoDays, 0, 0});
        m_server.Start();
    }

    void TearDown() override { LimpiarSesion(); }

    QString Address() const { return m_server.Host() + u':' + QString::number(m_server.Port()); }

    // Opens the connection on the DCOM route as the demo user.
    void Connect(SDCOMConnection &connection) const
    {
        connection.ComputerName = Address();
        connection.ServerGUID = DcomClassId;
        connection.UserName = DemoUser;
        connection.Password = DemoPassword;
        connection.Open();
    }

    const int m_employees;
    TServerProcess m_server;
};
