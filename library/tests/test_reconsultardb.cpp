/*
 * Checks when ReConsultar reopens a dataset and when it only goes back to the first record. Values
 * are matched to parameters by position: an open dataset with equal values stays open, otherwise
 * it is closed, the values are converted and written, and it opens again. To see which happened,
 * the tests change the source behind the dataset's back and then look at RecordCount and RecNo.
 * The first part uses an SQuery on a SQLite table, the second a TClientDataSet fed by a provider
 * in the same process.
 */
#include "library/testing/gnlibredb.h"

// Holds one query with two parameters over a small table; SetUp leaves it closed and ready, and
// tests call Preparar to return to that state.
class CasosGnLibre : public FixtureGnLibreSQLite
{
protected:
    void SetUp() override
    {
        // The base comes first because Ejecutar and conexion are used right after it.
        FixtureGnLibreSQLite::SetUp();
        Ejecutar(QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(10))"));
        // The error for a missing value quotes this object name.
        query.setObjectName(QStringLiteral("QryGnDloge"));
        query.SetConnection(conexion.get());
        query.SetSQL({QStringLiteral("SELECT A, B FROM T WHERE A = :P_A AND B = :P_B")});
        Preparar();
    }

    // Two matching rows, the parameters 5 and ABC, the query closed.
    void Preparar()
    {
        query.Close();
        Ejecutar(QStringLiteral("DELETE FROM T"));
        Fila(5, "ABC");
        Fila(5, "ABC");
        query.ParamByName(QStringLiteral("P_A")).SetAsInteger(5);
        query.ParamByName(QStringLiteral("P_B")).SetAsString(QStringLiteral("ABC"));
    }

    // The text is placed between quotes without escaping, so it must not contain a quote itself.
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
    // The third row exists in the table but stays unseen, so the dataset was not reopened; only
    // the position changed, from 2 to 1.
    modulo->ReConsultar(query, {5, "ABC"});
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.RecNo(), 1);

    // With the last argument true the same values reopen the query, and the third row appears.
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
    // One case leaves out the second value, one both and one the first. A value left out can't be
    // compared, so the query reopens with what Preparar had put in the parameter.
    const Caso casos[] = {
        {"null", {5, Variant::Null()}}, {"empty list", {}}, {"unassigned", {Variant(), "ABC"}}};
    for (const Caso &caso : casos) {
        // Goes back to two rows; otherwise rows from earlier cases would add up and a count of 3
        // would prove nothing.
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
    query.ParamByName(QStringLiteral("P_B")).Clear();
    try {
        // The empty list writes nothing, so P_B is still without a value when the check runs. The
        // message counts parameters from 1, hence 2 for P_B.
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
    // Setting a value also declares the parameter's type; the 1 itself is replaced below. P_U is
    // left undeclared on purpose.
    query.ParamByName(QStringLiteral("P_S")).SetAsSmallInt(1);
    query.ParamByName(QStringLiteral("P_I")).SetAsInteger(1);
    // 70000 doesn't fit 16 bits and wraps to 70000 - 65536 = 4464. The text "12" becomes an
    // integer, and true keeps its own type because P_U declares none.
    modulo->ReConsultar(query, {70000, "12", true});
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_S")).Value().Type(), varSmallint);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_S")).AsSmallInt(), 4464);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_I")).Value().Type(), varInteger);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_I")).AsInteger(), 12);
    EXPECT_EQ(query.ParamByName(QStringLiteral("P_U")).Value().Type(), varBoolean);
    EXPECT_TRUE(query.Active()); // an empty result stays open
    EXPECT_TRUE(query.IsEmpty());

    // Three parameters and four values: the fourth has no position to go to.
    EXPECT_THROW(modulo->ReConsultar(query, {1, 1, 1, 1}), EListError);
}

namespace {

// The application server's part, in process: a provider whose rows the test changes.
class ProveedorDePrueba : public IAppServerProvider
{
public:
    // Ignores its arguments and returns Filas rows numbered from 0, so the row count alone reveals
    // when the data was fetched.
    TDataPacket GetRecords(const QString &, const TParams &, const QString &) override
    {
        TFieldDefs defs;
        defs.Add(QStringLiteral("N"), ftInteger);
        TDataPacket paquete(defs);
        for (int i = 0; i < Filas; ++i)
            paquete.AppendRow({Variant(i)});
        return paquete;
    }
    // Raised by a test after opening: a dataset left alone still shows the old count, a reopened
    // one the new.
    int Filas = 2;
};

} // namespace

TEST_F(CasosGnLibre, ClientDatasetOverloadsFollowTheSameRule)
{
    // Declared before cds, which keeps a pointer to it, so it is destroyed after it.
    ProveedorDePrueba proveedor;
    TClientDataSet cds;
    cds.setObjectName(QStringLiteral("CdsPrueba"));
    cds.RemoteServer = &proveedor;
    cds.ProviderName = QStringLiteral("DtsPTemporal");
    cds.Params().CreateParam(ftInteger, QStringLiteral("P_A"), ptInput);

    modulo->ReConsultar(cds, {5});
    EXPECT_EQ(cds.RecordCount(), 2);
    cds.Next();
    proveedor.Filas = 3;
    // The provider now offers 3 rows; a count of 2 at record 1 shows that nothing was fetched
    // again.
    modulo->ReConsultar(cds, {5});
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.RecNo(), 1);
    modulo->ReConsultar(cds, {5}, true);
    EXPECT_EQ(cds.RecordCount(), 3);
    modulo->ReConsultar(cds, {6});
    EXPECT_EQ(cds.Params()[0].AsInteger(), 6);
}

namespace {

// A client dataset named CdsPrueba on the in-process provider, with the given parameters.
class CdsConParametros
{
public:
    // Names the parameters P_1, P_2 and so on in the order given, which is also the order in which
    // ReConsultar takes its values.
    explicit CdsConParametros(std::initializer_list<std::pair<TFieldType, TParamType>> parametros)
    {
        cds.setObjectName(QStringLiteral("CdsPrueba"));
        cds.RemoteServer = &proveedor;
        cds.ProviderName = QStringLiteral("DtsPTemporal");
        int numero = 0;
        for (const auto &[tipo, clase] : parametros)
            cds.Params().CreateParam(tipo, QStringLiteral("P_%1").arg(++numero), clase);
    }

    // Must stay ahead of cds, which points to it: members are destroyed in reverse order.
    ProveedorDePrueba proveedor;
    TClientDataSet cds;
};

} // namespace

TEST(ReConsultarTipos, EachValueTakesTheDeclaredTypeOrElseItsOwn)
{
    // Each row gives the declared type, the value passed, and the variant type and value expected
    // in the parameter. Narrowing to 16 bits wraps in both directions: -70000 + 65536 = -4464.
    // Currency counts ten-thousandths, so 25000 is 2.5.
    const struct
    {
        const char *caso;
        TFieldType declarado;
        Variant valor;
        VarType tipo;
        Variant esperado;
    } casos[] = {
        {"integer as string", ftString, int32_t(12), varString, "12"},
        {"70000 narrowed", ftSmallint, int32_t(70000), varSmallint, int16_t(4464)},
        {"-70000 narrowed", ftSmallint, int32_t(-70000), varSmallint, int16_t(-4464)},
        {"text as small integer", ftSmallint, "12", varSmallint, int16_t(12)},
        {"text as integer", ftInteger, "12", varInteger, int32_t(12)},
        {"word", ftWord, int16_t(7), varInteger, int32_t(7)},
        {"long word", ftLongWord, 3.0, varInteger, int32_t(3)},
        {"short integer", ftShortint, int32_t(5), varInteger, int32_t(5)},
        {"byte", ftByte, int64_t(200), varInteger, int32_t(200)},
        {"float", ftFloat, int32_t(5), varDouble, 5.0},
        {"currency", ftCurrency, int16_t(2), varDouble, 2.0},
        {"single", ftSingle, "2", varDouble, 2.0},
        {"date", ftDate, int32_t(45000), varDate, Variant::FromDate(45000)},
        {"date-time", ftDateTime, 45000.5, varDate, Variant::FromDate(45000.5)},
        // any other declared type: by the value's own variant type
        {"unknown, small integer", ftUnknown, int16_t(9), varSmallint, int16_t(9)},
        {"unknown, integer", ftUnknown, int32_t(9), varInteger, int32_t(9)},
        {"unknown, double", ftUnknown, 1.5, varDouble, 1.5},
        {"unknown, currency", ftUnknown, rtl::Currency{25000}, varDouble, 2.5},
        {"unknown, date", ftUnknown, Variant::FromDate(45000.25), varDate, Variant::FromDate(45000.25)},
        {"unknown, text", ftUnknown, "ABC", varString, "ABC"},
        {"unknown, 64-bit", ftUnknown, int64_t(50'000'000'000), varInt64, int64_t(50'000'000'000)},
        {"unknown, boolean", ftUnknown, true, varBoolean, true},
        {"boolean, integer", ftBoolean, int32_t(1), varInteger, int32_t(1)},
        {"time, double", ftTime, 0.5, varDouble, 0.5},
        {"BCD, text", ftBCD, "7", varString, "7"},
        {"large integer, integer", ftLargeint, int32_t(8), varInteger, int32_t(8)},
    };
    TDtmGnLibre libre;
    for (const auto &caso : casos) {
        // A new dataset per row, so no value or type carries over from the case before.
        CdsConParametros prueba{{caso.declarado, ptInput}};
        libre.ReConsultar(prueba.cds, {caso.valor});
        const Variant &valor = prueba.cds.Params()[0].Value();
        // The type is checked on its own because variant equality ignores it: 12 and "12" compare
        // equal.
        EXPECT_EQ(valor.Type(), caso.tipo) << caso.caso;
        EXPECT_TRUE(valor == caso.esperado) << caso.caso << ": " << rtl::VarToStr(valor).toStdString();
        EXPECT_TRUE(prueba.cds.Active()) << caso.caso;
    }
}

TEST(ReConsultarTipos, ATextThatIsNoNumberFailsTheConversionAndLeavesTheDatasetClosed)
{
    TDtmGnLibre libre;
    CdsConParametros prueba{{ftInteger, ptInput}};
    libre.ReConsultar(prueba.cds, {5});
    // The dataset is closed before the conversion is tried, so a failure leaves it closed while
    // the parameter keeps the earlier 5.
    EXPECT_THROW(libre.ReConsultar(prueba.cds, {"ABC"}), EVariantTypeCastError);
    EXPECT_FALSE(prueba.cds.Active());
    EXPECT_EQ(prueba.cds.Params()[0].AsInteger(), 5);
}

TEST(ReConsultarTipos, OnlyInputParametersMustHoldAValue)
{
    TDtmGnLibre libre;
    CdsConParametros prueba{{ftInteger, ptInput},
                            {ftInteger, ptInput},
                            {ftInteger, ptOutput},
                            {ftInteger, ptInputOutput},
                            {ftInteger, ptUnknown}};
    try {
        // The Null is skipped and 7 is written before the check finds parameter 1 empty, so a
        // failed call can still change parameters.
        libre.ReConsultar(prueba.cds, {Variant::Null(), 7});
        FAIL() << "opened with parameter 1 without value";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, QStringLiteral("No se ha asignado el parámetro 1 de la consulta CdsPrueba"));
    }
    EXPECT_FALSE(prueba.cds.Active());
    EXPECT_EQ(prueba.cds.Params()[1].AsInteger(), 7) << "values assigned before the check stay";

    // The list supplies only the first value; P_2 keeps its 7. P_3 to P_5 are still empty but
    // don't block the opening, as none of them is purely an input.
    libre.ReConsultar(prueba.cds, {3});
    EXPECT_TRUE(prueba.cds.Active());
    EXPECT_EQ(prueba.cds.Params()[0].AsInteger(), 3);
    EXPECT_EQ(prueba.cds.Params()[1].AsInteger(), 7);
}

TEST(ReConsultarTipos, TheSameValuesTestUsesVariantEquality)
{
    // The values are compared with an open dataset holding 5 and "ABC". Number types and numeric
    // text count as equal, letter case does not. A shorter list compares only what it contains,
    // but an empty one reopens.
    const struct
    {
        const char *caso;
        std::vector<Variant> valores;
        bool reabre;
    } casos[] = {
        {"same", {int32_t(5), "ABC"}, false},         {"number as text", {"5", "ABC"}, false},
        {"as double", {5.0, "ABC"}, false},           {"as small integer", {int16_t(5), "ABC"}, false},
        {"other number", {int32_t(6), "ABC"}, true},  {"text in another case", {int32_t(5), "abc"}, true},
        {"only the first", {int32_t(5)}, false},      {"a null second", {int32_t(5), Variant::Null()}, true},
        {"an empty first", {Variant(), "ABC"}, true}, {"empty list", {}, true},
    };
    TDtmGnLibre libre;
    for (const auto &caso : casos) {
        CdsConParametros prueba{{ftInteger, ptInput}, {ftString, ptInput}};
        libre.ReConsultar(prueba.cds, {int32_t(5), "ABC"});
        // Moves off the first record so that RecNo 1 afterwards means something even when the
        // dataset stays open.
        prueba.cds.Next();
        prueba.proveedor.Filas = 3;
        libre.ReConsultar(prueba.cds, caso.valores);
        EXPECT_EQ(prueba.cds.RecordCount(), caso.reabre ? 3 : 2) << caso.caso;
        EXPECT_EQ(prueba.cds.RecNo(), 1) << caso.caso;
    }
}

TEST(ReConsultarTipos, MoreValuesThanParametersIsAListIndexError)
{
    TDtmGnLibre libre;
    CdsConParametros prueba{{ftInteger, ptInput}};
    // While closed there is no comparison, so the error comes from writing the second value.
    EXPECT_THROW(libre.ReConsultar(prueba.cds, {1, 2}), EListError) << "closed: written";
    libre.ReConsultar(prueba.cds, {1});
    // Now the first value matches and the comparison goes on to a second parameter that doesn't
    // exist.
    EXPECT_THROW(libre.ReConsultar(prueba.cds, {1, 2}), EListError) << "open with the same first: read";
    // The Null settles the question before the parameter is looked up, and writing skips it too,
    // so the extra entry does no harm.
    libre.ReConsultar(prueba.cds, {1, Variant::Null()});
    EXPECT_TRUE(prueba.cds.Active()) << "an extra null entry is never read nor written";
}
