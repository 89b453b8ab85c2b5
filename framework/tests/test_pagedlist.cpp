// The hours list read a page at a time (PacketRecords) from a real zappserver: the same records as
// read whole, wherever they are read from and however the cursor gets there.

#include "demoserver.h"
#include "framework/sdatasource.h"
#include "framework/sdcomconnection.h"
#include "framework/veltradbgrid.h"
#include "hoursquery.h"
#include "platform/data/field.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/messageboxrecorder.h"
#include "platform/ui/testing/guitestmain.h"

#include <QTest>

namespace {

constexpr int Employees = 120; // 240 rows: ten pages of 25, more than the pages kept
constexpr int PageRows = 25;

class PagedList : public DemoServer
{
protected:
    PagedList() : DemoServer(Employees) {}

    void SetUp() override
    {
        DemoServer::SetUp();
        Connect(m_connection);
        for (SClientDataSet *hours : {&m_whole, &m_paged}) {
            SetUpHoursDataSet(*hours, m_connection);
            SetHoursParameters(*hours, 10, 11, rtl::QDateToDateTime(DemoFrom),
                               rtl::QDateToDateTime(DemoFrom.addDays(DemoDays - 1)));
        }
        m_paged.PacketRecords = PageRows;
        m_whole.Open();
        m_paged.Open();
        ASSERT_EQ(m_whole.RecordCount(), 2 * Employees);
    }

    // The current record of both datasets, field by field.
    void ExpectSameRecord(const char *where)
    {
        ASSERT_EQ(m_paged.RecNo(), m_whole.RecNo()) << where;
        for (const TField *field : m_whole.Fields())
            EXPECT_EQ(m_paged.FieldByName(field->FieldName()).AsString(), field->AsString())
                << where << ", record " << m_whole.RecNo() << ", " << field->FieldName().toStdString();
    }

    SDCOMConnection m_connection;
    SClientDataSet m_whole, m_paged;
};

TEST_F(PagedList, TheCountAndEveryRecordAreThoseOfTheWholeList)
{
    EXPECT_EQ(m_paged.RecordCount(), m_whole.RecordCount());
    ASSERT_EQ(m_paged.FieldCount(), m_whole.FieldCount());
    for (int i = 0; i < m_whole.FieldCount(); ++i)
        EXPECT_EQ(m_paged.Fields()[size_t(i)]->DataType(), m_whole.Fields()[size_t(i)]->DataType());
    // first and last of pages, out of order, past the pages kept and back
    for (const int position : {0, 24, 25, 26, 239, 120, 1, 199, 0, 238})
        for (int field = 0; field < m_whole.FieldCount(); ++field)
            EXPECT_EQ(rtl::VarToStr(m_paged.RecordValue(position, field)),
                      rtl::VarToStr(m_whole.RecordValue(position, field)))
                << "position " << position << ", field " << field;
    EXPECT_THROW(m_paged.RecordValue(240, 0), EListError);
}

// A first page that is not full is the whole list: its count needs no other request.
TEST_F(PagedList, AListShorterThanAPageIsCountedByItsOnePage)
{
    for (const int rows : {2 * Employees + 1, 2 * Employees}) {
        SClientDataSet hours;
        SetUpHoursDataSet(hours, m_connection);
        SetHoursParameters(hours, 10, 11, rtl::QDateToDateTime(DemoFrom),
                           rtl::QDateToDateTime(DemoFrom.addDays(DemoDays - 1)));
        hours.PacketRecords = rows;
        hours.Open();
        ASSERT_EQ(hours.RecordCount(), 2 * Employees) << rows;
        hours.Last();
        EXPECT_EQ(hours.FieldByName(QStringLiteral("COD_EMPL")).AsString(),
                  m_whole.RecordValue(2 * Employees - 1, 0).AsString());
    }
}

TEST_F(PagedList, NavigationReachesEveryRecordInOrder)
{
    m_whole.First();
    m_paged.First();
    for (int i = 0; !m_whole.Eof(); ++i) {
        ExpectSameRecord("Next");
        m_whole.Next();
        m_paged.Next();
        ASSERT_EQ(m_paged.Eof(), m_whole.Eof()) << i;
    }
    m_whole.Last();
    m_paged.Last();
    ExpectSameRecord("Last");
    EXPECT_EQ(m_paged.MoveBy(-130), m_whole.MoveBy(-130));
    ExpectSameRecord("MoveBy");
    m_whole.SetRecNo(26);
    m_paged.SetRecNo(26);
    ExpectSameRecord("RecNo");
    const TBookmark mark = m_paged.GetBookmark();
    m_paged.First();
    ASSERT_TRUE(m_paged.BookmarkValid(mark));
    m_paged.GotoBookmark(mark);
    ExpectSameRecord("GotoBookmark");
    EXPECT_FALSE(m_paged.BookmarkValid(240));
}

TEST_F(PagedList, APagedListIsReadOnlyAndNotSearchedOrFilteredInTheClient)
{
    m_paged.SetRecNo(30);
    const std::function<void()> refused[] = {
        [&] { m_paged.Edit(); },
        [&] { m_paged.Insert(); },
        [&] { m_paged.Append(); },
        [&] { m_paged.Delete(); },
        [&] { m_paged.EmptyDataSet(); },
        [&] { m_paged.Locate(QStringLiteral("NRO_CONT"), Variant(QStringLiteral("C1"))); },
        [&] { m_paged.SetFiltered(true); },
    };
    for (const auto &action : refused)
        EXPECT_THROW(action(), EDatabaseError);
    EXPECT_EQ(m_paged.State(), dsBrowse);
    EXPECT_EQ(m_paged.RecNo(), 30);
    EXPECT_EQ(m_paged.FieldByName(QStringLiteral("CAN_ACUM")).OldValue().AsString(),
              m_paged.FieldByName(QStringLiteral("CAN_ACUM")).AsString());

    m_paged.Close();
    EXPECT_EQ(m_paged.RecordCount(), 0);
    m_paged.SQL = HoursListStatement(); // BeforeOpen appends its clauses again
    m_paged.Open();
    EXPECT_EQ(m_paged.RecordCount(), 2 * Employees);
}

// Rows that left the database after the count read as empty, never as another record or a crash.
TEST_F(PagedList, RowsGoneSinceTheCountReadAsNull)
{
    TServerDatabase database(m_server.Database());
    const double last = m_whole.RecordValue(239, 0).AsDouble();
    TParams employee;
    employee.CreateParam(ftFloat, QStringLiteral("P_COD_EMPL"), ptInput).SetAsFloat(last);
    database.OpenConnection()->ExecSQL(QStringLiteral("DELETE FROM NM_ACUMU WHERE COD_EMPL = :P_COD_EMPL"),
                                       employee);
    EXPECT_EQ(m_paged.RecordCount(), 240);
    EXPECT_TRUE(rtl::VarIsNull(m_paged.RecordValue(239, 0)));
    EXPECT_TRUE(rtl::VarIsNull(m_paged.RecordValue(238, 0)));
    EXPECT_EQ(rtl::VarToStr(m_paged.RecordValue(237, 0)), rtl::VarToStr(m_whole.RecordValue(237, 0)));
}

// The grid reads the rows it shows as it scrolls to them; a read that fails is told once and leaves
// the cells empty, with the window alive.
TEST_F(PagedList, TheGridShowsTheRowsItScrollsToAndTellsOfAFailedReadOnce)
{
    TMessageBoxRecorder boxes;
    SDataSource source;
    source.SetDataSet(&m_paged);
    TVeltraDBgrid grid;
    grid.SetDataSource(&source);
    grid.resize(700, 300);
    grid.show();
    TDataSetModel &model = grid.Model();
    ASSERT_EQ(model.rowCount(), 2 * Employees);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable) << "a paged list is not edited";

    grid.scrollToBottom();
    grid.grab(); // paints the rows now in view
    const QModelIndex last = model.index(2 * Employees - 1, 2);
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(last)));
    EXPECT_EQ(model.data(last).toString(), m_whole.RecordValue(2 * Employees - 1, 2).AsString());

    m_server.Kill();
    grid.scrollTo(model.index(Employees, 0));
    grid.grab();
    QTest::qWait(50);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].Text.contains(QStringLiteral("Conexión con el servidor perdida")))
        << boxes.Boxes()[0].Text.toStdString();
    EXPECT_EQ(model.data(model.index(Employees, 0)).toString(), QString());
    grid.scrollToTop();
    grid.grab();
    QTest::qWait(50);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "told once, not once per cell";
}

} // namespace
