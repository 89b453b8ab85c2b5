#pragma once

// Test support for the library's database services: a database named by a settings file of its own,
// its schema applied, the program master seeded, and the data module configured from it. The cases
// that every database must pass are value-parameterized on CasosGnLibre (casosgnlibre.h).

#include "library/ugnlibre.h"
#include "platform/db/dbrows.h"
#include "schema/schemascripts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct ParametrosBD
{
    QString Driver;
    QString Server;
    int Port = 0;
    QString Database;
    QString User;
    QString Password;
};

class FixtureGnLibre : public ::testing::Test
{
protected:
    virtual ParametrosBD Base() = 0;

    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char nombre[] = "gnlibre_db_tests";
        static char *argv[] = {nombre, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        parametros = Base();
        EscribirAjustes(
            QStringLiteral("[BaseDatos]\ndriver=%1\nserver=%2\nport=%3\ndatabase=%4\nuser=%5\npassword=%6\n")
                .arg(parametros.Driver, parametros.Server, QString::number(parametros.Port),
                     parametros.Database, parametros.User, parametros.Password));
        modulo = std::make_unique<TDtmGnLibre>();
        if (EsPG()) {
            modulo->DBGnLibre->ExecSQL(QStringLiteral("DROP SCHEMA public CASCADE"));
            modulo->DBGnLibre->ExecSQL(QStringLiteral("CREATE SCHEMA public"));
        }
        ApplySchema(*modulo->DBGnLibre);
        conexion = NuevaConexion();
        Ejecutar(QStringLiteral("INSERT INTO GN_PROGR VALUES ('ZNmPcaht', 'Carga de horas', 'ADMIN', "
                                "CURRENT_TIMESTAMP, 'A')"));
    }

    bool EsPG() const { return parametros.Driver == QLatin1String("PG"); }

    // An SQLite file of the test's own directory.
    ParametrosBD BaseSQLite() const
    {
        return {QStringLiteral("SQLite"), {}, 0, dir.filePath(QStringLiteral("gnlibre.db")), {}, {}};
    }

    // The settings file that the data module reads; ZM_SETTINGS points at it.
    void EscribirAjustes(const QString &contenido)
    {
        const QString ruta = dir.filePath(QStringLiteral("Textos.ini"));
        QFile archivo(ruta);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        archivo.write(contenido.toUtf8());
        qputenv("ZM_SETTINGS", ruta.toUtf8());
    }

    // A caller's connection to the same database.
    std::unique_ptr<SDatabase> NuevaConexion() const
    {
        auto db = std::make_unique<SDatabase>();
        db->SetDriverName(parametros.Driver);
        db->Server = parametros.Server;
        db->Port = parametros.Port;
        db->Database = parametros.Database;
        db->UserName = parametros.User;
        db->Password = parametros.Password;
        return db;
    }

    int Ejecutar(const QString &sql) { return conexion->ExecSQL(sql); }

    // Rows of a statement on the caller's connection, every value as text.
    std::vector<QStringList> Filas(const QString &sql)
    {
        std::vector<QStringList> filas;
        ForEachRow(*conexion, sql, {}, [&](const TDataSet &row) {
            QStringList fila;
            for (const TField *campo : row.Fields())
                fila << campo->AsString();
            filas.push_back(fila);
        });
        return filas;
    }

    Variant Dato(const QString &sql)
    {
        TDbQuery query;
        query.SetConnection(conexion.get());
        query.SetSQL({sql});
        query.Open();
        return query.Fields().front()->Value();
    }

    QString Valor(const QString &sql)
    {
        const auto filas = Filas(sql);
        return filas.empty() ? QString() : filas.front().value(0);
    }

    // From now on the database refuses log rows whose text holds RECHAZO.
    void RechazarLogConRechazo()
    {
        if (EsPG()) {
            Ejecutar(QStringLiteral(
                "CREATE FUNCTION zm_rechazo() RETURNS trigger LANGUAGE plpgsql AS "
                "'BEGIN IF NEW.TXT_ERRO LIKE ''%RECHAZO%'' THEN RAISE EXCEPTION ''rechazado''; "
                "END IF; RETURN NEW; END'"));
            Ejecutar(QStringLiteral("CREATE TRIGGER zm_rechazo BEFORE INSERT ON GN_DLOGE FOR EACH ROW "
                                    "EXECUTE FUNCTION zm_rechazo()"));
        } else {
            Ejecutar(QStringLiteral(
                "CREATE TRIGGER zm_rechazo BEFORE INSERT ON GN_DLOGE "
                "WHEN NEW.TXT_ERRO LIKE '%RECHAZO%' BEGIN SELECT RAISE(ABORT, 'rechazado'); END"));
        }
    }

    void AceptarTodoElLog()
    {
        Ejecutar(EsPG() ? QStringLiteral("DROP TRIGGER zm_rechazo ON GN_DLOGE")
                        : QStringLiteral("DROP TRIGGER zm_rechazo"));
    }

    QTemporaryDir dir;
    ParametrosBD parametros;
    std::unique_ptr<SDatabase> conexion; // destroyed after the module whose queries use it
    std::unique_ptr<TDtmGnLibre> modulo;
};

// The library on an SQLite file of the test's own directory.
class FixtureGnLibreSQLite : public FixtureGnLibre
{
protected:
    ParametrosBD Base() override { return BaseSQLite(); }
};
