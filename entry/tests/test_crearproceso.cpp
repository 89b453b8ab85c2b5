#include "entry/crearproceso.h"
#include "framework/session.h"
#include "platform/rtl/exception.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TArgumentosCarga Argumentos()
{
    TArgumentosCarga a;
    a.Protocolo = QStringLiteral("DCOM");
    a.Alias = QStringLiteral("VELTRA");
    a.Servidor = QStringLiteral("127.0.0.1:5210");
    a.Usuario = QStringLiteral("ADMIN");
    a.Password = QStringLiteral("s3creto");
    a.Empresa = QStringLiteral("1");
    a.ParametrosHost = QStringLiteral("A \"AND COD_EMPR = 1\" B");
    a.VersionFecha = QStringLiteral("3.1;01/02/2024");
    return a;
}

class LoadTest : public testing::Test
{
protected:
    void TearDown() override { LiberarProceso(); }
};

TEST_F(LoadTest, StoresTheHostValuesAndTheServerIdentity)
{
    EXPECT_EQ(CrearProceso(Argumentos()), 0u);
    EXPECT_TRUE(ProcesoCargado());
    EXPECT_EQ(gStProtocolo, QStringLiteral("DCOM"));
    EXPECT_EQ(gStAliasCnx, QStringLiteral("VELTRA"));
    EXPECT_EQ(gStParSrv, QStringLiteral("127.0.0.1:5210"));
    EXPECT_EQ(gStParUsu, QStringLiteral("ADMIN"));
    EXPECT_EQ(gStParPas, QStringLiteral("s3creto"));
    EXPECT_EQ(gStParEmp, QStringLiteral("1"));
    EXPECT_EQ(gSlParams, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(gStParHpv, QStringLiteral("AND COD_EMPR = 1"));
    EXPECT_EQ(gStServerGUID, QStringLiteral("{3F1C7A52-5B0D-4E26-8A91-C27E4D0B6A13}"));
    EXPECT_EQ(gStServerName, QStringLiteral("ZNmPcaht.ZNmPcahtDmr"));
    EXPECT_EQ(gStServerGUIDNet, QStringLiteral("{9D4E2B61-7C3A-4F08-B5E2-61A9F3C0D784}"));
    EXPECT_EQ(gStServerNameNet, QStringLiteral("ZNmPcahtBD.ZNmPcaht"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(gStPublicKeyToken).hasMatch())
        << gStPublicKeyToken.toStdString();
}

TEST_F(LoadTest, BlankHostParametersAreNotSplit)
{
    gSlParams = {QStringLiteral("untouched")};
    TArgumentosCarga a = Argumentos();
    a.ParametrosHost = QStringLiteral("  \t ");
    CrearProceso(a);
    EXPECT_EQ(gStParHpv, QStringLiteral("  \t "));
    EXPECT_EQ(gSlParams, QStringList{QStringLiteral("untouched")});
}

TEST_F(LoadTest, VersionAndDate)
{
    struct Case
    {
        const char *argumento, *version, *fecha;
    };
    const Case cases[] = {{"3.1;01/02/2024", "3.1", "01/02/2024"},
                          {"3.1;01/02/2024;x", "3.1", "01/02/2024"},
                          {"3.1", "3.1", ""},
                          {"3.1;", "3.1", ""},
                          {";01/02/2024", "", "01/02/2024"},
                          {"", "", ""}};
    for (const Case &c : cases) {
        TArgumentosCarga a = Argumentos();
        a.VersionFecha = QString::fromUtf8(c.argumento);
        CrearProceso(a);
        EXPECT_EQ(gStVersionCliente, QString::fromUtf8(c.version)) << c.argumento;
        EXPECT_EQ(gStFechaCliente, QString::fromUtf8(c.fecha)) << c.argumento;
        LiberarProceso();
    }
}

TEST_F(LoadTest, SecondLoadIsRefusedAndKeepsTheFirstSession)
{
    CrearProceso(Argumentos());
    TArgumentosCarga otra = Argumentos();
    otra.Usuario = QStringLiteral("OTRO");
    EXPECT_THROW(CrearProceso(otra), Exception);
    EXPECT_EQ(gStParUsu, QStringLiteral("ADMIN"));
    EXPECT_TRUE(ProcesoCargado());
}

TEST_F(LoadTest, UnloadForgetsTheSessionAndAllowsANewLoad)
{
    CrearProceso(Argumentos());
    gStCodiUsua = QStringLiteral("ADMIN");
    gInSessionID = 42;
    LiberarProceso();
    EXPECT_FALSE(ProcesoCargado());
    EXPECT_TRUE(gStParPas.isEmpty());
    EXPECT_TRUE(gStCodiUsua.isEmpty());
    EXPECT_TRUE(gSlParams.isEmpty());
    EXPECT_EQ(gInSessionID, 0);
    LiberarProceso(); // a second unload does no harm

    TArgumentosCarga a = Argumentos();
    a.Protocolo = QStringLiteral("NET");
    CrearProceso(a);
    EXPECT_EQ(gStProtocolo, QStringLiteral("NET"));
    EXPECT_EQ(gStParPas, QStringLiteral("s3creto"));
}

TEST_F(LoadTest, ResizesOnlyWhileLoaded)
{
    EXPECT_THROW(CambiarTamanoProceso(800, 600), Exception);
    EXPECT_THROW(CambiarAlturaProceso(600), Exception);
    CrearProceso(Argumentos());
    EXPECT_NO_THROW(CambiarTamanoProceso(800, 600));
    EXPECT_NO_THROW(CambiarAlturaProceso(600));
    LiberarProceso();
    EXPECT_THROW(CambiarTamanoProceso(800, 600), Exception);
}

} // namespace
