/*
 * Builds the module's database connection and its query components from the settings file, and
 * prepares each new session by driver. CrearDBGnLibre attaches DBGnLibreAfterConnect to the
 * connection, and that handler runs the statements SentenciasAlConectar picks for the driver.
 * CrearSQuery gives a new query whatever DBGnLibre holds at that moment, so the connection has to
 * be assigned before the queries are made.
 */
#include "ugnlibre.h"

#include "platform/rtl/inifile.h"

#include <limits>

namespace {

const QString SeccionBaseDatos = QStringLiteral("BaseDatos");
constexpr int16_t VersionPorDefecto = 65;

} // namespace

// The installation names its database in the settings file; nothing of it is built in. The
// connection opens when a statement first needs it.
SDatabase *TDtmGnLibre::CrearDBGnLibre()
{
    auto *db = new SDatabase(this);
    db->setObjectName(QStringLiteral("DBGnLibre"));
    const TIniFile settings(rtl::SettingsFilePath());
    db->SetDriverName(
        settings.ReadString(SeccionBaseDatos, QStringLiteral("driver"), QStringLiteral("MSSQL")));
    db->Server = settings.ReadString(SeccionBaseDatos, QStringLiteral("server"), QString());
    db->Port = settings.ReadInteger(SeccionBaseDatos, QStringLiteral("port"), 0);
    db->Database = settings.ReadString(SeccionBaseDatos, QStringLiteral("database"), QString());
    db->UserName = settings.ReadString(SeccionBaseDatos, QStringLiteral("user"), QString());
    db->Password = settings.ReadString(SeccionBaseDatos, QStringLiteral("password"), QString());
    db->LoginPrompt = false;
    db->MapRules = {
        {ftBCD, ftFloat}, {ftFMTBcd, ftFloat}, {ftTimeStamp, ftDateTime}, {ftWideString, ftString}};
    db->STransac = false;
    db->SIsolationLevel = 0;
    // The lambda reads the DBGnLibre member when the connection opens, not here, so by then the
    // member must hold the object this function returns.
    db->AfterConnect = [this](TDbConnection &) { DBGnLibreAfterConnect(DBGnLibre); };
    return db;
}

SQuery *TDtmGnLibre::CrearSQuery(const QString &pStNombre, const QStringList &pSlSql)
{
    auto *query = new SQuery(this);
    query->setObjectName(pStNombre);
    query->SetConnection(DBGnLibre);
    query->SetSQL(pSlSql);
    return query;
}

// The name is matched in upper case, so "mssql" works as "MSSQL" does. Any other driver gets an
// empty list and its session keeps its own settings.
QStringList TDtmGnLibre::SentenciasAlConectar(const QString &pStDriverName)
{
    const QString driver = pStDriverName.toUpper();
    // With dmy the server reads the text 03/04/2020 as 3 April and not as 4 March.
    if (driver == QLatin1String("MSSQL"))
        return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    if (driver == QLatin1String("ORA"))
        return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    return {};
}

void TDtmGnLibre::DBGnLibreAfterConnect(QObject *)
{
    for (const QString &sentencia : SentenciasAlConectar(DBGnLibre->DriverName()))
        DBGnLibre->ExecSQL(sentencia);
}

int16_t TDtmGnLibre::VersionMSSQL() const
{
    const TIniFile version(rtl::SettingsFilePath());
    // An absent entry and one out of range both give 65. Without the range test, 70000 cut to 16
    // bits would come back as 4464.
    const int valor =
        version.ReadInteger(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), VersionPorDefecto);
    // A number beyond the 16-bit result is no valid version: cut down, it would read as another one.
    return valor >= std::numeric_limits<int16_t>::min() && valor <= std::numeric_limits<int16_t>::max()
               ? static_cast<int16_t>(valor)
               : VersionPorDefecto;
}
