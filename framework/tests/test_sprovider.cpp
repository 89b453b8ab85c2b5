// A local provider serving the package's client dataset, and the SQL lines becoming the command text.

#include "framework/sclientdataset.h"
#include "framework/sprovider.h"
#include "platform/data/field.h"
#include "platform/ui/testing/guitestmain.h"

namespace {

TEST(SProvider, ServesItsDatasetsRecordsToAClientDataSet)
{
    // Declared first and so destroyed last: the provider is given its address and must not outlive
    // it.
    TClientDataSet source;
    source.FieldDefs().Add("COD_PROT", ftSmallint, 0, true);
    source.FieldDefs().Add("NOM_PROT", ftFixedChar, 40);
    source.CreateDataSet();
    source.AppendRecord({Variant(int16_t(10)), Variant(QStringLiteral("Horas ordinarias"))});
    source.AppendRecord({Variant(int16_t(11)), Variant(QStringLiteral("Horas extras"))});
    SProvider provider;
    provider.SetDataSet(&source);

    SClientDataSet client;
    client.RemoteServer = &provider;
    client.ProviderName = QStringLiteral("local");
    client.SQL = QStringList{"{IF MSSQL}", "SELECT 1", "{FI}"};
    // The handler adds a fourth line while Open is already under way. The command text expected
    // below contains it, so the lines have to be joined after BeforeOpen has run.
    client.BeforeOpen = [](TDataSet &opening) {
        static_cast<SClientDataSet &>(opening).SQL.append(" ORDER BY 1");
    };
    client.Open();
    // Each of the four lines ends in CR LF, the last one included, and the {IF MSSQL} and {FI}
    // lines pass into the command text unchanged.
    EXPECT_EQ(client.CommandText, QStringLiteral("{IF MSSQL}\r\nSELECT 1\r\n{FI}\r\n ORDER BY 1\r\n"));
    ASSERT_EQ(client.RecordCount(), 2);
    EXPECT_EQ(client.FieldByName("NOM_PROT").AsString(), QStringLiteral("Horas ordinarias"));
    client.Last();
    EXPECT_EQ(client.FieldByName("COD_PROT").AsInteger(), 11);
}

TEST(SProvider, WithoutDatasetOrLinesTheCommandTextStays)
{
    SProvider provider;
    SClientDataSet client;
    client.RemoteServer = &provider;
    // SQL is empty here, so joining its lines would wipe this text. It must also survive the open
    // that fails because the provider has no dataset.
    client.CommandText = QStringLiteral("SELECT 2");
    EXPECT_THROW(client.Open(), Exception);
    EXPECT_EQ(client.CommandText, QStringLiteral("SELECT 2"));
}

} // namespace
