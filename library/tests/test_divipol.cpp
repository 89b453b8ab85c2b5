// The library's political division lookups against a real zappserver: LocalQuerys through the
// "DtsPTemporal" provider, DiviPol through the server's method of that name.

#include "framework/sdcomconnection.h"
#include "library/ugnlibre.h"
#include "platform/data/dataerrors.h"
#include "platform/rpc/rpcappserver.h"
#include "platform/rpc/rpcprovider.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"

#include <gtest/gtest.h>

// Compares two ways of turning country, department, municipality and locality codes into names,
// with a server process started and seeded for each suite. The base fixture logs a client in
// before each test, and the derived one adds a record whose fields receive the names. LocalQuerys
// fills strings from rows that the module keeps after its first successful call, so a test that
// needs newer rows must build a new module. DiviPol writes the server's answer into dataset fields
// by position. This printer is global, like QString, so that the test framework finds it by
// argument lookup.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

const QString Password = QStringLiteral("clave-divipol-1");

// Code 0 rows exist at every level: the client's filters must hide them, the server's lookups not.
const char *const Division[] = {
    "INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (0, 'NINGUNO')",
    "INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (51, 'PERU')",
    "INSERT INTO gn_paise (cod_pais, nom_pais, abr_pais, ind_pais, cod_mone) VALUES (57, 'COLOMBIA', 'CO', "
    "57, 1)",
    "INSERT INTO gn_divip VALUES (0, 0, 0, 0, 'NINGUNO')",
    "INSERT INTO gn_divip VALUES (57, 0, 0, 0, 'SIN DEPARTAMENTO')",
    "INSERT INTO gn_divip VALUES (57, 0, 1, 0, 'MPIO SIN DPTO')",
    "INSERT INTO gn_divip VALUES (57, 5, 0, 0, 'ANTIOQUIA')",
    "INSERT INTO gn_divip VALUES (57, 5, 1, 0, 'MEDELLIN')",
    "INSERT INTO gn_divip VALUES (57, 5, 1, 3, 'SANTA ELENA')",
};

class DivisionPolitica : public ::testing::Test
{
protected:
    // The derived fixture inherits this, so it runs again for that suite. Sharing one static
    // pointer works because the suites run one after the other and the teardown clears it.
    static void SetUpTestSuite()
    {
        s_server = new TServerProcess();
        s_server->AddUser(QStringLiteral("ANA"), Password, QStringLiteral("A"), {1});
        TServerDatabase database(s_server->Database());
        const auto connection = database.OpenConnection();
        // The rows go in before Start, so the server has them from its first request.
        for (const char *statement : Division)
            connection->ExecSQL(QString::fromUtf8(statement));
        s_server->Start();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        m_client.Connect(s_server->Host(), s_server->Port(), DcomClassId);
        m_client.Authenticate(QStringLiteral("ANA"), Password);
    }

    static inline TServerProcess *s_server = nullptr;
    // Declared before the two objects built from it: members are constructed in this order and
    // destroyed in reverse, so the client outlives both.
    TRpcClient m_client;
    TRpcAppServer m_appServer{m_client};
    TRpcProvider m_provider{m_client};
    TDtmGnLibre m_libre;
};

// The defaulted comparison lets a single check cover the four levels, and a failure prints them
// together.
struct Nombres
{
    QString Pais, Dpto, Mpio, Loca;
    bool operator==(const Nombres &) const = default;
};

// The bars keep an empty name visible, which matters because an empty name and NO EXISTE are
// different results.
void PrintTo(const Nombres &n, std::ostream *os)
{
    *os << '(' << n.Pais.toStdString() << " | " << n.Dpto.toStdString() << " | " << n.Mpio.toStdString()
        << " | " << n.Loca.toStdString() << ')';
}

// A Null variant is not the same as a default-constructed one; the tables below use both.
const Variant Nulo = Variant::Null();
const QString NoExiste = QStringLiteral("NO EXISTE");

TEST_F(DivisionPolitica, LocalQuerysNamesTheFourLevels)
{
    // Each level is looked up by its full path of codes, whether or not the level above was found.
    // Thus 57, 0, 1 misses the department but still names the municipality, while 57, 5, 2, 3
    // misses the locality, because locality 3 exists only under municipality 1. A locality that is
    // Null, empty or 0 gives an empty name; any other code without a row gives NO EXISTE.
    const struct
    {
        Variant Pais, Dpto, Mpio, Loca;
        Nombres Esperado;
    } casos[] = {
        {int32_t(57),
         int32_t(5),
         int32_t(1),
         int32_t(3),
         {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "SANTA ELENA"}},
        {int16_t(57), int16_t(5), int16_t(1), Nulo, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""}},
        {int32_t(57), int32_t(5), int32_t(1), int32_t(0), {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""}},
        {int32_t(57), int32_t(5), int32_t(1), int32_t(7), {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", NoExiste}},
        {int32_t(57), int32_t(5), int32_t(2), int32_t(3), {"COLOMBIA", "ANTIOQUIA", NoExiste, NoExiste}},
        // the rows of code 0 are filtered out at their own level
        {int32_t(0), int32_t(0), int32_t(0), int32_t(0), {NoExiste, NoExiste, NoExiste, ""}},
        {int32_t(57), int32_t(0), int32_t(1), Nulo, {"COLOMBIA", NoExiste, "MPIO SIN DPTO", ""}},
        // the lower codes belong to their country
        {int32_t(51), int32_t(5), int32_t(1), int32_t(3), {"PERU", NoExiste, NoExiste, NoExiste}},
        {int32_t(99), int32_t(5), int32_t(1), Nulo, {NoExiste, NoExiste, NoExiste, ""}},
        {int32_t(57), Nulo, Nulo, Nulo, {"COLOMBIA", NoExiste, NoExiste, ""}},
        {int32_t(57), int32_t(5), int32_t(1), Variant(), {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""}},
        // codes of other kinds are compared by value; a locality 0 of any kind is no locality
        {"57", "5", "1", "3", {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "SANTA ELENA"}},
        {57.0, int16_t(5), int32_t(1), 3.0, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "SANTA ELENA"}},
        {int32_t(57), int32_t(5), int32_t(1), int16_t(0), {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""}},
        {int32_t(57), int32_t(5), int32_t(1), 0.0, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""}},
        {int32_t(57), int32_t(5), int32_t(1), int16_t(-1), {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", NoExiste}},
    };
    for (const auto &caso : casos) {
        // The marks prove that each output is overwritten, even when the result is an empty name.
        Nombres nombres{"x", "x", "x", "x"};
        m_libre.LocalQuerys(m_provider, caso.Pais, caso.Dpto, caso.Mpio, caso.Loca, nombres.Pais,
                            nombres.Dpto, nombres.Mpio, nombres.Loca);
        EXPECT_EQ(nombres, caso.Esperado);
    }
    EXPECT_EQ(m_libre.QryPais->FieldByName(QStringLiteral("nom_pais")).DisplayLabel, u"Nombre Pais");
}

TEST_F(DivisionPolitica, LocalQuerysReadsTheRowsOnceWhateverTheLaterConnection)
{
    Nombres nombres;
    // This first call loads the rows into the module; the row for country 58 is inserted only
    // afterwards.
    m_libre.LocalQuerys(m_provider, int32_t(57), int32_t(5), int32_t(1), int32_t(3), nombres.Pais,
                        nombres.Dpto, nombres.Mpio, nombres.Loca);
    {
        TServerDatabase database(s_server->Database());
        database.OpenConnection()->ExecSQL(
            QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (58, 'NUEVO')"));
    }
    // This client never connects, so the next call can succeed only if the module sends no
    // request.
    TRpcClient sinConectar;
    TRpcProvider otro(sinConectar);
    m_libre.LocalQuerys(otro, int32_t(58), int32_t(5), int32_t(1), int32_t(3), nombres.Pais, nombres.Dpto,
                        nombres.Mpio, nombres.Loca);
    // Country 58 is in the database by now but not among the rows already read, so the four levels
    // are missing.
    EXPECT_EQ(nombres, (Nombres{NoExiste, NoExiste, NoExiste, NoExiste}));

    TDtmGnLibre nuevo; // a fresh module reads the rows anew; an unconnected server fails the open
    EXPECT_THROW(nuevo.LocalQuerys(otro, int32_t(58), Nulo, Nulo, Nulo, nombres.Pais, nombres.Dpto,
                                   nombres.Mpio, nombres.Loca),
                 Exception);
    // The failed open must leave the module able to try again: the same object now reads through
    // the connected provider and finds the new row.
    nuevo.LocalQuerys(m_provider, int32_t(58), Nulo, Nulo, Nulo, nombres.Pais, nombres.Dpto, nombres.Mpio,
                      nombres.Loca);
    EXPECT_EQ(nombres.Pais, u"NUEVO");
}

// A record of four text fields in insert state.
class DiviPolCampos : public DivisionPolitica
{
protected:
    void SetUp() override
    {
        // The base set-up must still run, since it connects and logs in the client that DiviPol
        // uses.
        DivisionPolitica::SetUp();
        for (const QString &campo : Campos)
            m_destino.FieldDefs().Add(campo, ftString, 30);
        m_destino.CreateDataSet();
        // Fields can be assigned only while the record is being edited or inserted, so this comes
        // before the first SetAsString.
        m_destino.Append();
        for (const QString &campo : Campos)
            m_destino.FieldByName(campo).SetAsString(QStringLiteral("antes"));
    }

    // Reads the fields in the fixture's fixed order, whatever order of names a test passed to
    // DiviPol.
    Nombres Valores() const
    {
        const auto valor = [&](int i) { return m_destino.FieldByName(Campos[i]).AsString(); };
        return {valor(0), valor(1), valor(2), valor(3)};
    }

    const QStringList Campos{"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"};
    TClientDataSet m_destino;
};

TEST_F(DiviPolCampos, TheServersNamesReachTheNamedFields)
{
    // Names pair with answers by position, not by meaning. In the reversed case the first answer,
    // COLOMBIA, lands in NOM_LOCA, and the empty name of locality 0 lands in NOM_PAIS. Fields that
    // are not named keep their old text. Unlike in LocalQuerys, department 0 finds its row here,
    // SIN DEPARTAMENTO.
    const struct
    {
        QList<Variant> Valores;
        QStringList Campos;
        Nombres Esperado;
    } casos[] = {
        {{int32_t(57), int32_t(5), int32_t(1), int32_t(3)},
         {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"},
         {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "SANTA ELENA"}},
        // a Null code goes as 0, an empty one as it is (the server reads it as 0)
        {{int32_t(57), Nulo, int32_t(1)},
         {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO"},
         {"COLOMBIA", "SIN DEPARTAMENTO", "MPIO SIN DPTO", "antes"}},
        {{int32_t(57), Variant(), int32_t(1)},
         {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO"},
         {"COLOMBIA", "SIN DEPARTAMENTO", "MPIO SIN DPTO", "antes"}},
        {{int32_t(57), int32_t(5), int32_t(1), int32_t(0)},
         {"NOM_LOCA", "NOM_MPIO", "NOM_DPTO", "NOM_PAIS"},
         {"", "MEDELLIN", "ANTIOQUIA", "COLOMBIA"}},
        {{int16_t(51), int16_t(9)}, {"NOM_PAIS", "NOM_DPTO"}, {"PERU", NoExiste, "antes", "antes"}},
        {{int32_t(57), int32_t(5), int32_t(1), int32_t(3)}, {}, {"antes", "antes", "antes", "antes"}},
    };
    for (const auto &caso : casos) {
        // Campos is the fixture's full list here, not the case's own. Without this reset, a case
        // that names fewer fields would still show the values of the case before it.
        for (const QString &campo : Campos)
            m_destino.FieldByName(campo).SetAsString(QStringLiteral("antes"));
        m_libre.DiviPol(m_appServer, m_destino, caso.Valores, caso.Campos);
        EXPECT_EQ(Valores(), caso.Esperado) << caso.Campos.join(u',').toStdString();
    }
}

TEST_F(DiviPolCampos, ARefusalOrABadListChangesNoField)
{
    const Nombres antes{"antes", "antes", "antes", "antes"};
    const QList<Variant> cuatro{int32_t(57), int32_t(5), int32_t(1), int32_t(3)};
    // Caught by hand because the message is checked too. It counts codes from 0, so code 1 is the
    // second one, the text.
    try {
        m_libre.DiviPol(m_appServer, m_destino, {int32_t(57), QStringLiteral("cinco")}, Campos.mid(0, 2));
        ADD_FAILURE() << "a text code was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, u"DiviPol: el código 1 no es un número entero");
    }
    EXPECT_THROW(m_libre.DiviPol(m_appServer, m_destino, {}, Campos), Exception);
    // Joining the list to itself gives eight codes, which is refused just as the empty list above
    // is.
    EXPECT_THROW(m_libre.DiviPol(m_appServer, m_destino, cuatro + cuatro, Campos), Exception);
    EXPECT_EQ(Valores(), antes);

    // an answer shorter than the names, a name that the dataset lacks: checked before any field is set
    EXPECT_THROW(m_libre.DiviPol(m_appServer, m_destino, cuatro.mid(0, 3), Campos), EVariantBadIndexError);
    // The valid NOM_PAIS comes first, so a version that assigned while resolving names would
    // already have changed it.
    EXPECT_THROW(m_libre.DiviPol(m_appServer, m_destino, cuatro, {"NOM_PAIS", "NOM_BARRIO"}), EDatabaseError);
    // The record is still as the fixture left it, so neither failure wrote part of an answer.
    EXPECT_EQ(Valores(), antes);
}

TEST_F(DiviPolCampos, TheModulesOwnConnectionServesBothLookups)
{
    // One connection object stands in for both the provider and the application server of the
    // other tests. Its address, class and user are set before Open, which uses them to connect.
    SDCOMConnection conexion;
    conexion.ComputerName = QStringLiteral("%1:%2").arg(s_server->Host()).arg(s_server->Port());
    conexion.ServerGUID = DcomClassId;
    conexion.UserName = QStringLiteral("ANA");
    conexion.Password = Password;
    conexion.Open();
    Nombres nombres;
    m_libre.LocalQuerys(conexion, int32_t(57), int32_t(5), int32_t(1), int32_t(3), nombres.Pais, nombres.Dpto,
                        nombres.Mpio, nombres.Loca);
    EXPECT_EQ(nombres, (Nombres{"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "SANTA ELENA"}));
    m_libre.DiviPol(conexion, m_destino, {int32_t(57), int32_t(5), int32_t(1), int32_t(3)}, Campos);
    // For four codes that are found and not 0, both lookups must agree name by name.
    EXPECT_EQ(Valores(), nombres);
}

} // namespace
