#pragma once

#include <QString>

class TDbConnection;

struct TNewUser
{
    QString Login;
    qint16 Company = 0;
    QString Password;
    QString Type = QStringLiteral("U");
    QString Name; // the login when empty
};

// Adds an active user (GN_USUAR) who may work in one company (GN_USEMP), in one transaction. The
// password is stored only as a salted slow hash. Refuses (Exception) an empty password, a login
// that is not 1 to 8 letters, digits, '_', '.' or '-', a login that exists, and an unknown company.
void AddUser(TDbConnection &connection, const TNewUser &user);
