#pragma once

#include <QList>
#include <QString>

class TDbConnection;

// The users of zappserver (GN_USUAR) and the companies each may work in (GN_USEMP). A login is
// found whatever its case; every change is one transaction and raises Exception when refused.

struct TNewUser
{
    QString Login;
    qint16 Company = 0;
    QString Password;
    QString Type = QStringLiteral("U");
    QString Name; // the login when empty
};

// Adds an active user who may work in one company. The password is stored only as a salted slow
// hash. Refuses an empty password, a login that is not 1 to 8 letters, digits, '_', '.' or '-', a
// login that exists, and an unknown company.
void AddUser(TDbConnection &connection, const TNewUser &user);

struct TUserEntry
{
    QString Login;
    QString Name;
    QString Type;
    bool Active = false;
    QList<qint16> Companies;
};

// Every user by login, with their companies in order.
QList<TUserEntry> ListUsers(TDbConnection &connection);

// Stores a new password (as a hash); refuses an empty one.
void SetUserPassword(TDbConnection &connection, const QString &login, const QString &password);

// Enables or disables the login (a disabled user is refused as a wrong password would be); false
// when the user was in that state already.
bool SetUserActive(TDbConnection &connection, const QString &login, bool active);

// Gives the user the companies in `add` and takes away those in `remove`. Refuses a company that
// GN_EMPRE lacks, taking away one the user does not have, and leaving the user without any.
void ChangeUserCompanies(TDbConnection &connection, const QString &login, const QList<qint16> &add,
                         const QList<qint16> &remove);
