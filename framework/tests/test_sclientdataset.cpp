// The package's client dataset opening the server's providers through SDCOMConnection.

#include "demoserver.h"
#include "framework/sdcomconnection.h"
#include "hoursquery.h"
#include "platform/data/field.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/testing/guitestmain.h"
#include "server/appsession.h"

namespace {

class ClientDataSet : public DemoServer
{
protected:
    void SetUp() override
    {
        DemoServer::SetUp();
        Connect(m_connection);
    }

    TDateTime Day(int offset) const
    {
        // Offsets count from DemoFrom: 0 is 4 March 2024 and DemoDays - 1, that is 4, is 8 March,
        // the last day with data.
        const QDate day = DemoFrom.addDays(offset);
        return rtl::EncodeDate(uint16_t(day.year()), uint16_t(day.month()), uint16_t(day.day()));
    }

    SDCOMConnection m_connection;
};

TEST_F(ClientDataSet, OpensTheCompanysPrototypes)
{
    SClientDataSet prototypes;
    prototypes.RemoteServer = &m_connection;
    prototypes.ProviderName = QStringLiteral("SPrvdrNmTprot");
    prototypes.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput).SetAsSmallInt(1);
    prototypes.Open();
    ASSERT_EQ(prototypes.RecordCount(), 2);
    QList<int> codes;
    for (prototypes.First(); !prototypes.Eof(); prototypes.Next())
        codes.append(prototypes.FieldByName(QStringLiteral("COD_PROT")).AsInteger());
    // Sorted so that the check does not depend on the order in which the provider sends the rows.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QList<int>{10, 11}));

    prototypes.Close();
    // Parameters are sent at open, so the new company shows only after closing and opening again.
    // Company 2 has no prototypes.
    prototypes.Params().ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(2);
    prototypes.Open();
    EXPECT_EQ(prototypes.RecordCount(), 0);
}

TEST_F(ClientDataSet, TheSQLLinesWithDialectBlocksAndWhatBeforeOpenAddsReachTheProvider)
{
    struct TCase
    {
        int16_t Ordinary, Overtime;
        int FromDay, ToDay;
        int Rows; // 3 employees, one ordinary and one overtime row a day each, grouped by period
    };
    // Grouping folds the five days into one row for each employee and prototype: 3 x 2 = 6 with
    // both codes, 3 with the ordinary one alone and none when both are 0. The last case starts at
    // day 5, one past the last demo day, and finds nothing.
    const TCase cases[] = {
        {10, 11, 0, DemoDays - 1, 6},
        {10, 0, 0, DemoDays - 1, 3},
        {0, 0, 0, DemoDays - 1, 0},
        {10, 11, DemoDays, DemoDays + 3, 0},
    };
    for (const TCase &c : cases) {
        // BeforeOpen appends the grouping lines to SQL at every open, so a dataset reused for the
        // next case would carry them twice.
        SClientDataSet hours;
        SetUpHoursDataSet(hours, m_connection);
        SetHoursParameters(hours, c.Ordinary, c.Overtime, Day(c.FromDay), Day(c.ToDay));
        hours.Open();
        EXPECT_EQ(hours.RecordCount(), c.Rows) << c.Ordinary << ' ' << c.Overtime << ' ' << c.FromDay;
        // The dialect marker is still there because the client sends the blocks unresolved. The
        // ending is the line that BeforeOpen added, with the CR LF that SQLText puts after the
        // last line too.
        EXPECT_TRUE(hours.CommandText.startsWith(QStringLiteral("{IF MSSQL}\r\nSELECT a.COD_EMPL")));
        EXPECT_TRUE(hours.CommandText.endsWith(
            QStringLiteral(" ORDER BY a.COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA\r\n")));
    }
}

TEST_F(ClientDataSet, ProviderErrorsReachTheCaller)
{
    SClientDataSet unknown;
    unknown.RemoteServer = &m_connection;
    unknown.ProviderName = QStringLiteral("SPrvdrNoExiste");
    EXPECT_THROW(unknown.Open(), Exception);
    EXPECT_FALSE(unknown.Active());
}

} // namespace
