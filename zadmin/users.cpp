#include "users.h"

#include "platform/db/dbquery.h"
#include "platform/db/dbrows.h"
#include "platform/db/dbtransaction.h"
#include "server/passwordhash.h"
#include "zadmin/auditvalues.h"

#include <QRegularExpression>

namespace {

TParams LoginParams(TDbConnection &connection, const QString &login)
{
    TParams params = TAuditValues(connection.Driver()).Params();
    params.CreateParam(ftString, QStringLiteral("PST_COD_USUA"), ptInput).SetAsString(login);
    return params;
}

void AddCompanyParam(TParams &params, qint16 company)
{
    params.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput).SetAsSmallInt(company);
}

bool HasRow(TDbConnection &connection, const QString &sql, const TParams &params)
{
    TDbQuery query;
    query.SetConnection(&connection);
    query.SetSQL({sql});
    for (TParam &marker : query.Params()) {
        const TParam &given = params.ParamByName(marker.Name());
        marker.SetDataType(given.DataType());
        marker.SetValue(given.Value());
    }
    query.Open();
    return !query.Eof();
}

bool CompanyExists(TDbConnection &connection, qint16 company)
{
    TParams params;
    AddCompanyParam(params, company);
    return HasRow(connection, QStringLiteral("SELECT 1 FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR"),
                  params);
}

// The login as stored, found whatever the case it is written in.
QString StoredLogin(TDbConnection &connection, const QString &login)
{
    TDbQuery query;
    query.SetConnection(&connection);
    query.SetSQL(
        {QStringLiteral("SELECT COD_USUA FROM GN_USUAR WHERE UPPER(COD_USUA) = UPPER(:PST_COD_USUA)")});
    query.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(login.trimmed());
    query.Open();
    if (query.Eof())
        throw Exception(QStringLiteral("el usuario %1 no existe").arg(login));
    return query.FieldByName(QStringLiteral("COD_USUA")).AsString().trimmed();
}

QList<qint16> UserCompanies(TDbConnection &connection, const QString &storedLogin)
{
    TParams login;
    login.CreateParam(ftString, QStringLiteral("PST_COD_USUA"), ptInput).SetAsString(storedLogin);
    QList<qint16> companies;
    ForEachRow(
        connection,
        QStringLiteral("SELECT COD_EMPR FROM GN_USEMP WHERE COD_USUA = :PST_COD_USUA ORDER BY COD_EMPR"),
        login, [&](const TDataSet &row) {
            companies.append(qint16(row.FieldByName(QStringLiteral("COD_EMPR")).AsInteger()));
        });
    return companies;
}

void CheckPassword(const QString &password)
{
    if (password.isEmpty())
        throw Exception(QStringLiteral("la clave está vacía"));
}

void CheckUser(const TNewUser &user)
{
    static const QRegularExpression login(QStringLiteral("^[A-Za-z0-9_.-]{1,8}$"));
    if (!login.match(user.Login).hasMatch())
        throw Exception(QStringLiteral("el usuario \"%1\" no vale: de 1 a 8 letras, cifras, '_', '.' o '-'")
                            .arg(user.Login));
    CheckPassword(user.Password);
    if (user.Type.isEmpty() || user.Type.size() > 4)
        throw Exception(QStringLiteral("el tipo de usuario lleva de 1 a 4 caracteres"));
    if (user.Name.size() > 60)
        throw Exception(QStringLiteral("el nombre lleva a lo sumo 60 caracteres"));
}

} // namespace

void AddUser(TDbConnection &connection, const TNewUser &user)
{
    CheckUser(user);
    TParams params = LoginParams(connection, user.Login);
    params.CreateParam(ftString, QStringLiteral("PST_NOM_USUA"), ptInput)
        .SetAsString(user.Name.isEmpty() ? user.Login : user.Name);
    params.CreateParam(ftString, QStringLiteral("PST_TIP_USUA"), ptInput).SetAsString(user.Type);
    params.CreateParam(ftString, QStringLiteral("PST_HAS_PASS"), ptInput)
        .SetAsString(PasswordHash::Make(user.Password));
    AddCompanyParam(params, user.Company);
    InTransaction(connection, [&] {
        if (!CompanyExists(connection, user.Company))
            throw Exception(QStringLiteral("la empresa %1 no existe en GN_EMPRE").arg(user.Company));
        if (HasRow(connection,
                   QStringLiteral("SELECT 1 FROM GN_USUAR WHERE UPPER(COD_USUA) = UPPER(:PST_COD_USUA)"),
                   params))
            throw Exception(QStringLiteral("el usuario %1 ya existe").arg(user.Login));
        connection.ExecSQL(
            QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, HAS_PASS, EST_USUA, "
                           "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:PST_COD_USUA, :PST_NOM_USUA, "
                           ":PST_TIP_USUA, :PST_HAS_PASS, 'A', :PST_ACT_USUA, :PDT_ACT_HORA, "
                           ":PST_ACT_ESTA)"),
            params);
        return connection.ExecSQL(
            QStringLiteral("INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES (:PST_COD_USUA, :PSM_COD_EMPR)"),
            params);
    });
}

QList<TUserEntry> ListUsers(TDbConnection &connection)
{
    QList<TUserEntry> users;
    ForEachRow(connection,
               QStringLiteral("SELECT u.COD_USUA, u.NOM_USUA, u.TIP_USUA, u.EST_USUA, e.COD_EMPR "
                              "FROM GN_USUAR u LEFT JOIN GN_USEMP e ON e.COD_USUA = u.COD_USUA "
                              "ORDER BY u.COD_USUA, e.COD_EMPR"),
               {}, [&](const TDataSet &row) {
                   const QString login = row.FieldByName(QStringLiteral("COD_USUA")).AsString().trimmed();
                   if (users.isEmpty() || users.constLast().Login != login)
                       users.append({login,
                                     row.FieldByName(QStringLiteral("NOM_USUA")).AsString(),
                                     row.FieldByName(QStringLiteral("TIP_USUA")).AsString().trimmed(),
                                     row.FieldByName(QStringLiteral("EST_USUA")).AsString().trimmed() == u"A",
                                     {}});
                   const TField &company = row.FieldByName(QStringLiteral("COD_EMPR"));
                   if (!company.IsNull())
                       users.last().Companies.append(qint16(company.AsInteger()));
               });
    return users;
}

void SetUserPassword(TDbConnection &connection, const QString &login, const QString &password)
{
    CheckPassword(password);
    InTransaction(connection, [&] {
        TParams params = LoginParams(connection, StoredLogin(connection, login));
        params.CreateParam(ftString, QStringLiteral("PST_HAS_PASS"), ptInput)
            .SetAsString(PasswordHash::Make(password));
        return connection.ExecSQL(QStringLiteral("UPDATE GN_USUAR SET HAS_PASS = :PST_HAS_PASS, "
                                                 "ACT_USUA = :PST_ACT_USUA, ACT_HORA = :PDT_ACT_HORA "
                                                 "WHERE COD_USUA = :PST_COD_USUA"),
                                  params);
    });
}

bool SetUserActive(TDbConnection &connection, const QString &login, bool active)
{
    return InTransaction(connection, [&] {
        TParams params = LoginParams(connection, StoredLogin(connection, login));
        params.CreateParam(ftString, QStringLiteral("PST_EST_USUA"), ptInput)
            .SetAsString(active ? QStringLiteral("A") : QStringLiteral("I"));
        return connection.ExecSQL(
                   QStringLiteral("UPDATE GN_USUAR SET EST_USUA = :PST_EST_USUA, "
                                  "ACT_USUA = :PST_ACT_USUA, ACT_HORA = :PDT_ACT_HORA "
                                  "WHERE COD_USUA = :PST_COD_USUA AND EST_USUA <> :PST_EST_USUA"),
                   params) > 0;
    });
}

void ChangeUserCompanies(TDbConnection &connection, const QString &login, const QList<qint16> &add,
                         const QList<qint16> &remove)
{
    InTransaction(connection, [&] {
        const QString stored = StoredLogin(connection, login);
        QList<qint16> companies = UserCompanies(connection, stored);
        for (qint16 company : remove) {
            if (!companies.removeOne(company))
                throw Exception(
                    QStringLiteral("el usuario %1 no tiene la empresa %2").arg(stored).arg(company));
            TParams params = LoginParams(connection, stored);
            AddCompanyParam(params, company);
            connection.ExecSQL(
                QStringLiteral(
                    "DELETE FROM GN_USEMP WHERE COD_USUA = :PST_COD_USUA AND COD_EMPR = :PSM_COD_EMPR"),
                params);
        }
        for (qint16 company : add) {
            if (companies.contains(company))
                continue;
            if (!CompanyExists(connection, company))
                throw Exception(QStringLiteral("la empresa %1 no existe en GN_EMPRE").arg(company));
            TParams params = LoginParams(connection, stored);
            AddCompanyParam(params, company);
            connection.ExecSQL(
                QStringLiteral(
                    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES (:PST_COD_USUA, :PSM_COD_EMPR)"),
                params);
            companies.append(company);
        }
        if (companies.isEmpty())
            throw Exception(QStringLiteral("el usuario %1 se quedaría sin empresas; para que no ingrese, use "
                                           "zadmin user disable %1")
                                .arg(stored));
        return companies.size();
    });
}
