// The grid column and dataset finders of the library.

#include "library/ugnlibre.h"
#include "platform/data/dataerrors.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/testing/guitestmain.h"

#include <memory>

namespace {

// Runs two finders against objects built in memory: one turns a field name into a grid column
// index, the other turns a dataset into the one of the same name under an application component.
// The column tests share a fixture that links dataset, data source and grid before each test. The
// dataset tests build their own owner trees, because that lookup depends on object names and on
// which object owns which.
class NumeroColumna : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *nombre : {"COD_EMPL", "NOM_EMPL", "CAN_HORA", "FEC_INIC"})
            m_datos.FieldDefs().Add(QString::fromUtf8(nombre), ftString, 10);
        m_datos.CreateDataSet();
        m_fuente.SetDataSet(&m_datos);
        m_grilla.SetDataSource(&m_fuente);
    }

    // Declared in the order of the links, so destruction runs backwards: the grid goes before its
    // source, and the source before the dataset.
    TClientDataSet m_datos;
    TDataSource m_fuente;
    TDBGrid m_grilla;
    TDtmGnLibre m_libre;
};

TEST_F(NumeroColumna, TheFirstColumnShowingTheFieldByItsExactName)
{
    // COD_EMPL sits at 1 and 3, and the expected 1 shows that the first match wins. NOM_EMPL is a
    // field of the dataset without a column, which counts as not found.
    m_grilla.SetColumns({"FEC_INIC", "COD_EMPL", "CAN_HORA", "COD_EMPL"});
    const struct
    {
        const char *Campo;
        int Columna; // -1: no column shows it
    } casos[] = {
        {"CAN_HORA", 2}, {"FEC_INIC", 0}, {"COD_EMPL", 1}, {"can_hora", -1}, {"NOM_EMPL", -1}, {"", -1},
    };
    for (const auto &caso : casos) {
        const QString campo = QString::fromUtf8(caso.Campo);
        if (caso.Columna >= 0)
            EXPECT_EQ(m_libre.NumeroColumna(m_grilla, campo), caso.Columna) << caso.Campo;
        else
            EXPECT_THROW(m_libre.NumeroColumna(m_grilla, campo), EListError) << caso.Campo;
    }
}

TEST_F(NumeroColumna, AGridOfEveryFieldOrOfNone)
{
    // No columns are set here, so the index follows the field definitions: COD_EMPL 0, NOM_EMPL 1,
    // CAN_HORA 2.
    EXPECT_EQ(m_libre.NumeroColumna(m_grilla, QStringLiteral("CAN_HORA")), 2);
    TDBGrid sinFuente;
    EXPECT_THROW(m_libre.NumeroColumna(sinFuente, QStringLiteral("CAN_HORA")), EListError);
}

// A component of the application: an object owned by Application(), freed at the end of the test.
std::unique_ptr<QObject> ComponenteDeAplicacion(const QString &nombre)
{
    // Deleting a QObject detaches it from its parent, so the unique_ptr and the application do not
    // both free it.
    auto componente = std::make_unique<QObject>(&Application());
    componente->setObjectName(nombre);
    return componente;
}

TClientDataSet *Dataset(QObject *dueno, const QString &nombre)
{
    auto *dataset = new TClientDataSet(dueno);
    dataset->setObjectName(nombre);
    return dataset;
}

TEST(BuscarDataset, TheDatasetOfTheApplicationsComponentNamedLikeTheOwner)
{
    TDtmGnLibre libre;
    const QString qry = QStringLiteral("QryEmple");
    // a running copy that is not the application's component of its name
    QObject copia;
    copia.setObjectName(QStringLiteral("DtmVentas_1"));
    TClientDataSet *deLaCopia = Dataset(&copia, qry);

    const auto registrado = ComponenteDeAplicacion(QStringLiteral("DtmVentas_1"));
    TClientDataSet *delRegistrado = Dataset(registrado.get(), qry);
    Dataset(registrado.get(), QStringLiteral("QryOtro"));
    // The owner's name links the two: the copy's dataset resolves to the registered one, which
    // resolves to itself.
    EXPECT_EQ(libre.BuscarDataset(deLaCopia), delRegistrado);
    EXPECT_EQ(libre.BuscarDataset(delRegistrado), delRegistrado);

    delete delRegistrado; // the component owns nothing of that name any more
    EXPECT_EQ(libre.BuscarDataset(deLaCopia), nullptr);

    (new QObject(registrado.get()))->setObjectName(qry); // one that is not a dataset
    // A match by name with the wrong type is an error, not the null of a missing dataset.
    EXPECT_THROW(libre.BuscarDataset(deLaCopia), Exception);
}

TEST(BuscarDataset, ItselfWhenThereIsNoCopyToLookIn)
{
    TDtmGnLibre libre;
    // This component owns a QryEmple, yet the owner called DtmNomina still gets its own dataset
    // back: equal names without the underscore suffix start no lookup. DtmNomina_2 has the suffix
    // but no registered component, and the loose dataset has no owner.
    const auto registrado = ComponenteDeAplicacion(QStringLiteral("DtmNomina"));
    Dataset(registrado.get(), QStringLiteral("QryEmple"));
    QObject sinGuion, sinRegistro;
    sinGuion.setObjectName(QStringLiteral("DtmNomina"));
    sinRegistro.setObjectName(QStringLiteral("DtmNomina_2"));
    TClientDataSet suelto;
    suelto.setObjectName(QStringLiteral("QryEmple"));

    for (TClientDataSet *dataset : {Dataset(&sinGuion, QStringLiteral("QryEmple")),
                                    Dataset(&sinRegistro, QStringLiteral("QryEmple")), &suelto})
        EXPECT_EQ(libre.BuscarDataset(dataset), dataset);
    EXPECT_EQ(libre.BuscarDataset(nullptr), nullptr);
}

} // namespace
