/*
 * Checks when ReConsultar reopens a dataset and when it merely goes back to the first record. The
 * tests open a dataset, move off the first record and add a row it has not seen, so the record
 * count reveals a reopening. The same rule is tried on a SQL query over a small table and on a
 * client dataset fed by an in-process provider.
 */
#include "library/testing/gnlibredb.h"

class CasosGnLibre : public FixtureGnLibreSQLite
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the table and the query below need its connection.
        FixtureGnLibreSQLite::SetUp();
        Ejecutar(QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(10))"));
        // The error for a parameter without value quotes this name.
        query.setObjectName(QStringLiteral("QryGnDloge"));
        query.SetConnection(conexion.get());
        query.SetSQL({QStringLiteral("SELECT A, B FROM T WHERE A = :P_A AND B = :P_B")});
        Preparar();
    }

    // Two matching rows, the parameters 5 and ABC, the query closed.
    void Preparar()
    {
        // Closed first, so that the next opening reads the fresh rows.
        query.Close();
        Ejecutar(QStringLiteral("DELETE FROM T"));
        Fila(5, "ABC");
        Fila(5, "ABC");
        query.ParamByName(QStringLiteral("P_A")).SetAsInteger(5);
        query.ParamByName(QStringLiteral("P_B")).SetAsString(QStringLiteral("ABC"));
    }

    void Fila(int a, const char *b)
    {
        Ejecutar(QStringLiteral("INSERT INTO T VALUES (%1, '%2')").arg(a).arg(b));
    }

    // Open on the second record, with a third matching row added behind the dataset's back: a
    // reopening shows three records, a dataset left alone two.
    void AbiertaEnLaSegunda()
    {
        query.Open();
        query.Next();
        Fila(5, "ABC");
    }

    SQuery query;
};

TEST_F(CasosGnLibre, SameValuesOnlyMoveToTheFirstRecordUnlessForced)
{
    AbiertaEnLaSegunda();
    // Both values equal the current parameters, so the unseen third row stays out and only the
    // position changes.
    modulo->ReConsultar(query, {5, "ABC"});
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.RecNo(), 1);

    modulo->ReConsultar(query, {5, "ABC"}, true);
    EXPECT_EQ(query.RecordCount(), 3);
}

TEST_F(CasosGnLibre, AnEmptyOrNullValueReopensAndKeepsThatParameter)
{
    struct Caso
    {
        const char *nombre;
        std::vector<Variant> valores;
    };
    // An empty value leaves its own parameter alone: the first case keeps ABC, the last keeps 5,
    // and the empty list keeps both. The same rows match again, so the count of three comes from
    // the reopening alone.
    const Caso casos[] = {
        {"null", {5, Variant::Null()}}, {"empty list", {}}, {"unassigned", {Variant(), "ABC"}}};
    for (const Caso &caso : casos) {
        // The case before left a third row and an open query, which would spoil the counts.
        Preparar();
        AbiertaEnLaSegunda();
        modulo->ReConsultar(query, caso.valores);
        EXPECT_EQ(query.RecordCount(), 3) << caso.nombre;
        EXPECT_EQ(query.RecNo(), 1) << caso.nombre;
        EXPECT_EQ(query.ParamByName(QStringLiteral("P_B")).AsString(), QStringLiteral("ABC")) << caso.nombre;
    }
}

TEST_F(CasosGnLibre, InputParameterWithoutValueIsNamedAndTheQueryStaysClosed)
{
    // P_B is the second parameter, and the message counts positions from 1.
    query.ParamByName(QStringLiteral("P_B")).Clear();
    try {
        modulo->ReConsultar(query, {});
        FAIL() << "opened with a parameter without value";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryGnDloge"));
    }
    EXPECT_FALSE(query.Active());
}

TEST_F(CasosGnLibre, ValuesAreConvertedToTheDeclaredType)
{
    query.SetSQL({QStringLiteral("SELECT A FROM T WHERE A = :P_S AND A = :P_I AND B = :P_U")});
    query.ParamByName(QStringLiteral("P_S")).SetAsSmallInt(1);
    query.ParamByName(QStringLiteral("P_I")).SetAsInteger(1);
    // 70000 does not fit the declared small integer and keeps its low 16 bits: 70000 - 65536 =
    // 4464. The text 12 becomes an integer, while P_U, given no type, takes the boolean as it
    // comes.
    modulo->ReConsultar(query, {70000, "12", true});
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_S")).Value().Type(), varSmallint);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_S")).AsSmallInt(), 4464);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_I")).Value().Type(), varInteger);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_I")).AsInteger(), 12);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_U")).Value().Type(), varBoolean);
    EXPECT_TRUE(query.Active()); // an empty result stays open
    EXPECT_TRUE(query.IsEmpty());

    // Four values for three parameters are refused.
    EXPECT_THROW(modulo->ReConsultar(query, {1, 1, 1, 1}), EListError);
}

namespace {

// The application server's part, in process: a provider whose rows the test changes.
class ProveedorDePrueba : public IAppServerProvider
{
public:
    // Ignores its arguments and answers with rows numbered from 0 to Filas - 1, so a larger Filas
    // shows only after a new fetch.
    TDataPacket GetRecords(const QString &, const TParams &, const QString &) override
    {
        TFieldDefs defs;
        defs.Add(QStringLiteral("N"), ftInteger);
        TDataPacket paquete(defs);
        for (int i = 0; i < Filas; ++i)
            paquete.AppendRow({Variant(i)});
        return paquete;
    }
    int Filas = 2;
};

} // namespace

TEST_F(CasosGnLibre, ClientDatasetOverloadsFollowTheSameRule)
{
    // Declared before the dataset that points to it, so that it is destroyed after it.
    ProveedorDePrueba proveedor;
    TClientDataSet cds;
    cds.setObjectName(QStringLiteral("CdsPrueba"));
    cds.RemoteServer = &proveedor;
    cds.ProviderName = QStringLiteral("DtsPTemporal");
    cds.Params().CreateParam(ftInteger, QStringLiteral("P_A"), ptInput);

    // The dataset is still closed, so this first call opens it.
    modulo->ReConsultar(cds, {5});
    EXPECT_EQ(cds.RecordCount(), 2);
    cds.Next();
    // From here on, three records mean the provider was asked again.
    proveedor.Filas = 3;
    modulo->ReConsultar(cds, {5});
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.RecNo(), 1);
    modulo->ReConsultar(cds, {5}, true);
    EXPECT_EQ(cds.RecordCount(), 3);
    // A changed value is stored in the parameter without forcing.
    modulo->ReConsultar(cds, {6});
    EXPECT_EQ(cds.Params()[0].AsInteger(), 6);
}
