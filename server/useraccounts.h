#pragma once

#include "platform/db/dbconnection.h"

#include <QList>
#include <QString>
#include <optional>

struct TUserCompany
{
    qint16 Code = 0;
    QString Name;
};

// An active user who gave the right password.
struct TUserAccount
{
    QString Code;
    QString Type;
    QList<TUserCompany> Companies; // by code
};

// The users (GN_USUAR), their companies (GN_USEMP) and the companies themselves (GN_EMPRE).
class TUserAccounts
{
public:
    explicit TUserAccounts(TDbConnection &connection) : m_connection(connection) {}

    // Adds the company unless its code exists.
    void AddCompany(qint16 code, const QString &name);
    // Adds the user or replaces their password, type and companies (which must exist); one
    // transaction. The password is stored only as a salted slow hash.
    void AddUser(const QString &code, const QString &password, const QString &userType,
                 const QList<qint16> &companies);
    // The account when the user exists, is active and the password matches. An unknown user costs
    // as much time as a wrong password, so the answer's delay tells nothing.
    std::optional<TUserAccount> Verify(const QString &code, const QString &password);
    // Checks the password again against the stored hash.
    bool PasswordMatches(const QString &code, const QString &password);
    // Whether the user works in the company (GN_USEMP). Company codes are 16-bit: a wider one is
    // nobody's, answered without asking the database (PostgreSQL would refuse to compare it).
    bool HasCompany(const QString &user, int64_t company);

private:
    std::optional<QString> storedHash(const QString &code, QString *type);

    TDbConnection &m_connection;
};
