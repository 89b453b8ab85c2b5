/*
 * Checks how the data module sets up its database connection from the settings: driver and
 * database, session statements by driver, type mapping and the configured server version. A module
 * picks up the connection settings when it is built, so the tests rewrite them first and construct
 * a new one afterwards. The version is read again at each call, which lets one module serve a
 * whole table of settings.
 */
#include "library/testing/gnlibredb.h"

using CasosGnLibre = FixtureGnLibreSQLite;

TEST(ConexionGnLibre, StatementsAfterConnectFollowTheUpperCasedDriverName)
{
    const QStringList mssql = {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    const QStringList oracle = {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    // The driver name matches in either case. Names outside the two known ones, the empty name
    // included, give an empty list.
    const std::pair<const char *, QStringList> casos[] = {
        {"MSSQL", mssql}, {"mssql", mssql}, {"ORA", oracle}, {"Ora", oracle},
        {"SQLite", {}},   {"PG", {}},       {"", {}},
    };
    for (const auto &[driver, sentencias] : casos)
        EXPECT_EQ(TDtmGnLibre::SentenciasAlConectar(QString::fromUtf8(driver)), sentencias) << driver;
}

TEST_F(CasosGnLibre, ConnectionComesFromTheSettingsAndOpensOnFirstUse)
{
    TDtmGnLibre otro;
    EXPECT_EQ(otro.DBGnLibre->DriverName(), QStringLiteral("SQLite"));
    EXPECT_EQ(otro.DBGnLibre->Database, parametros.Database);
    EXPECT_FALSE(otro.DBGnLibre->Connected());
    // No Open comes before this call, so the work behind it is what turns Connected from false to
    // true.
    EXPECT_EQ(otro.GenerarRMT(rtl::VarArrayOf({Variant(1), Variant("GN_DLOGF"), Variant("RMT_FLAG")})), 1);
    EXPECT_TRUE(otro.DBGnLibre->Connected());

    // Settings with neither driver nor database fall back to MSSQL and an empty database name.
    EscribirAjustes(QStringLiteral("[Servidor]\nport=1\n"));
    TDtmGnLibre sinBase;
    EXPECT_EQ(sinBase.DBGnLibre->DriverName(), QStringLiteral("MSSQL"));
    EXPECT_TRUE(sinBase.DBGnLibre->Database.isEmpty());
}

TEST_F(CasosGnLibre, ConnectionNeverPromptsAndReadsDecimalsAsFloatsAndWideTextsAsText)
{
    EscribirAjustes(QStringLiteral("[Servidor]\nport=1\n"));
    TDtmGnLibre sinAjustes;
    const SDatabase &db = *sinAjustes.DBGnLibre;
    EXPECT_EQ(db.objectName(), QStringLiteral("DBGnLibre"));
    EXPECT_TRUE(db.Server.isEmpty());
    EXPECT_TRUE(db.UserName.isEmpty());
    EXPECT_TRUE(db.Password.isEmpty());
    EXPECT_FALSE(db.LoginPrompt);
    EXPECT_FALSE(db.STransac);
    EXPECT_EQ(db.SIsolationLevel, 0);
    // This only proves that a handler is assigned; the statements by driver are compared in the
    // first test.
    EXPECT_TRUE(static_cast<bool>(db.AfterConnect));
    // The last two pairs are types that must pass through unchanged.
    const std::pair<TFieldType, TFieldType> mapeos[] = {
        {ftBCD, ftFloat},         {ftFMTBcd, ftFloat},    {ftTimeStamp, ftDateTime},
        {ftWideString, ftString}, {ftInteger, ftInteger}, {ftString, ftString},
    };
    for (const auto &[origen, destino] : mapeos)
        EXPECT_EQ(db.MapDataType(origen), destino) << int(origen);
}

TEST_F(CasosGnLibre, VersionMSSQLReadsTheSettingsWith65ByDefault)
{
    // A value counts only when its whole text is an integer from -32768 to 32767; otherwise the
    // result is 65. Blanks around it are ignored, and section and key match in either case. Zero
    // and negative numbers are ordinary values, not signs of a missing setting.
    const std::pair<const char *, int16_t> casos[] = {
        {"[VERSION]\nMSSQL=2008\n", 2008},
        {"[VERSION]\nMSSQL=abc\n", 65},
        {"[VERSION]\nORA=11\n", 65},
        {"[OTRA]\nMSSQL=2012\n", 65},
        {"[VERSION]\nMSSQL=\n", 65},
        {"[VERSION]\nMSSQL=2008abc\n", 65},
        {"[VERSION]\nMSSQL=20.08\n", 65},
        {"[version]\nmssql = 2012 \n", 2012},
        {"[VERSION]\nMSSQL=0\n", 0},
        {"[VERSION]\nMSSQL=-1\n", -1},
        {"[VERSION]\nMSSQL=32767\n", 32767},
        {"[VERSION]\nMSSQL=-32768\n", -32768},
        // Beyond the 16-bit result: 67544 cut down would read as 2008.
        {"[VERSION]\nMSSQL=67544\n", 65},
        {"[VERSION]\nMSSQL=-32769\n", 65},
        {"[VERSION]\nMSSQL=99999999999\n", 65},
    };
    for (const auto &[contenido, version] : casos) {
        EscribirAjustes(QString::fromUtf8(contenido));
        EXPECT_EQ(modulo->VersionMSSQL(), version) << contenido;
    }
    // The path lies under a folder that does not exist, so this covers having no settings file at
    // all.
    qputenv("ZM_SETTINGS", dir.filePath(QStringLiteral("no/existe.ini")).toUtf8());
    EXPECT_EQ(modulo->VersionMSSQL(), 65);
}
