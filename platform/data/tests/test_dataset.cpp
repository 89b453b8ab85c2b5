/*
 * Exercises TClientDataSet in memory, with no database behind it. The DataSetTest cases start from
 * the same five rows, loaded and merged by SetUp, with the cursor on the first one. They then
 * move, filter, search, edit or delete, and compare the cursor position, the state, the fired
 * events and the change log with fixed expectations. Because record numbers and counts are written
 * out as literals, a change to the fixture rows or their order affects many tests at once. The
 * DataSetFields cases build their own datasets to check how columns are bound to fields and named.
 */
#include "platform/data/clientdataset.h"

#include <gtest/gtest.h>

namespace {

// Hours-like rows: employee, contract, concept name.
class DataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.setObjectName("Cds");
        ds.FieldDefs().Add("COD_EMPL", ftInteger, 0, true);
        ds.FieldDefs().Add("NRO_CONT", ftString, 12);
        ds.FieldDefs().Add("NOM_EMPL", ftString, 40);
        ds.CreateDataSet();
        // The values are picked for the searches: 20 and "Bruno" occur twice, so a search must
        // stop at the first match, and "anabel" starts with a small letter, so case decides
        // whether "Ana" or "anab" reaches it.
        const struct
        {
            int code;
            const char *contract;
            const char *name;
        } rows[] = {{10, "C1", "Ana"},
                    {20, "C1", "Bruno"},
                    {20, "C2", "Bruno"},
                    {30, "C1", "anabel"},
                    {40, "C9", "Carla"}};
        for (const auto &r : rows)
            ds.AppendRecord({Variant(int32_t(r.code)), Variant(r.contract), Variant(r.name)});
        // Merging turns the five appended rows into the unmodified base state. Without it they
        // would count as inserted, and the tests on ChangeCount and UpdateStatus would start from
        // five pending changes.
        ds.MergeChangeLog();
        // Appending leaves the cursor on the last row, while the tests count on starting at code
        // 10.
        ds.First();
    }
    int code() const { return ds.FieldByName("COD_EMPL").AsInteger(); }
    TClientDataSet ds;
};

TEST_F(DataSetTest, EventsRunInOrder)
{
    std::vector<QString> log;
    // Builds a handler per event name. The log is captured by reference, so all handlers write to
    // one list and their relative order can be compared.
    auto record = [&log](const char *name) { return [&log, name](TDataSet &) { log.push_back(name); }; };
    ds.BeforeOpen = record("BeforeOpen");
    ds.AfterOpen = record("AfterOpen");
    ds.AfterScroll = record("AfterScroll");
    ds.BeforeClose = record("BeforeClose");
    ds.AfterClose = record("AfterClose");
    ds.BeforePost = record("BeforePost");
    ds.AfterPost = record("AfterPost");
    ds.BeforeInsert = record("BeforeInsert");
    ds.OnNewRecord = record("OnNewRecord");
    ds.AfterInsert = record("AfterInsert");
    // Loading into an open dataset closes it first, which puts the close pair ahead of the open
    // pair. The handlers are set after SetUp has opened the dataset, so that first opening is not
    // logged.
    ds.SetData(ds.Data());
    ds.Append();
    ds.FieldByName("COD_EMPL").SetAsInteger(50);
    ds.Next(); // posts first
    ds.Close();
    // The first five entries come from SetData, the next three from Append, then Next gives the
    // post pair and one AfterScroll, and Close the last two. Append and the field assignment add
    // no AfterScroll of their own.
    const std::vector<QString> expected = {"BeforeClose", "AfterClose",   "BeforeOpen",  "AfterOpen",
                                           "AfterScroll", "BeforeInsert", "OnNewRecord", "AfterInsert",
                                           "BeforePost",  "AfterPost",    "AfterScroll", "BeforeClose",
                                           "AfterClose"};
    EXPECT_EQ(log, expected);
}

TEST_F(DataSetTest, StatesFollowEditing)
{
    int states = 0;
    // Four changes are expected by the time of the check: Edit, Cancel, Insert and Post. Assigning
    // a field value changes no state and must not be counted.
    QObject::connect(&ds, &TDataSet::stateChanged, [&states] { ++states; });
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    ds.FieldByName("NOM_EMPL").SetAsString("Ada");
    ds.Cancel();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").AsString(), "Ana");
    ds.Insert();
    EXPECT_EQ(ds.State(), dsInsert);
    // The pending insert is not part of the count until Post, which raises it from 5 to 6.
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.FieldByName("COD_EMPL").SetAsInteger(5);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1); // inserted before the first
    EXPECT_EQ(code(), 5);
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(states, 4);
    ds.Close();
    EXPECT_EQ(ds.State(), dsInactive);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_THROW(ds.Next(), EDatabaseError);
}

TEST_F(DataSetTest, NavigationSetsBofAndEof)
{
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    int seen = 0;
    // The bound of 10 ends the loop even if Eof is not reached, so a navigation error shows up as
    // a wrong count instead of a hanging test.
    for (; !ds.Eof() && seen < 10; ds.Next())
        ++seen;
    EXPECT_EQ(seen, 5);
    // Eof is raised by the Next that finds no further record. The cursor itself stays on record 5,
    // which is why the following Prior lands on record 4.
    EXPECT_EQ(ds.RecNo(), 5);
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    // From record 4 only three steps back are possible, so MoveBy returns the signed distance
    // really moved, -3, and sets Bof.
    EXPECT_EQ(ds.MoveBy(-10), -3);
    EXPECT_TRUE(ds.Bof());
    ds.Last();
    EXPECT_EQ(code(), 40);
    EXPECT_TRUE(ds.Eof());
}

TEST_F(DataSetTest, FilterHidesRowsFromNavigationAndCount)
{
    ds.SetFilterFunction([](const TDataSet &d) { return d.FieldByName("COD_EMPL").AsInteger() >= 20; });
    // Setting the function alone filters nothing; this switch puts it in force. The cursor was on
    // code 10, now hidden, so it moves on to the first visible row, code 20.
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(code(), 20);
    std::vector<int> codes;
    for (ds.First(); !ds.Eof() && codes.size() < 10; ds.Next())
        codes.push_back(code());
    EXPECT_EQ(codes, (std::vector<int>{20, 20, 30, 40}));
    EXPECT_FALSE(ds.Locate("COD_EMPL", Variant(int32_t(10))));
    // a posted change re-evaluates the filter
    ds.First();
    // The current row is the first of the two with code 20. Once posted with code 1 it fails the
    // filter and drops out of view, leaving 3 visible rows. It still exists, as the count of 5
    // without the filter shows.
    ds.Edit();
    ds.FieldByName("COD_EMPL").SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

// A filter in force when the dataset opens may hide every record: the cursor is then at the end.
TEST_F(DataSetTest, OpenUnderAFilterThatHidesEverything)
{
    // Taken before the filter is on, so both later loads bring in the same five rows.
    const TDataPacket all = ds.Data();
    int threshold = 100;
    // The threshold is captured by reference: changing the variable alters the filter without
    // setting a new function, and the next SetData applies it. At 100 no row passes, at 30 the
    // rows 30 and 40 do.
    ds.SetFilterFunction(
        [&threshold](const TDataSet &d) { return d.FieldByName("COD_EMPL").AsInteger() >= threshold; });
    ds.SetFiltered(true);
    int scrolls = 0;
    ds.AfterScroll = [&scrolls](TDataSet &) { ++scrolls; };
    ds.SetData(all);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.FieldByName("COD_EMPL").IsNull());
    // With no visible record there is nothing to land on, so opening fires no AfterScroll, RecNo
    // is 0 and fields read as null.
    EXPECT_EQ(scrolls, 0);
    int seen = 0;
    for (ds.First(); !ds.Eof() && seen < 10; ds.Next())
        ++seen;
    EXPECT_EQ(seen, 0);

    threshold = 30;
    ds.SetData(all);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(code(), 30);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

// One search and its outcome. recNo counts from 1 and matters only when found is true; otherwise
// the loop expects the cursor to remain on record 5.
struct LocateCase
{
    const char *fields;
    Variant key;
    TLocateOptions options;
    bool found;
    int recNo;
};

TEST_F(DataSetTest, LocateCases)
{
    // The cases show that keys are compared after conversion to a common value: "40" finds the
    // integer 40, and a Currency of 300000 ten-thousandths finds 30. With several fields all must
    // match, so 40 with "C1" fails because that row holds "C9". Field names may differ in case and
    // have blanks around the semicolon. Text must match whole and in case unless an option relaxes
    // it.
    const LocateCase cases[] = {
        {"COD_EMPL", Variant(int32_t(30)), {}, true, 4},
        {"COD_EMPL", Variant("40"), {}, true, 5},
        {"NOM_EMPL", Variant("Bruno"), {}, true, 2},
        {"NOM_EMPL", Variant("bruno"), {}, false, 0},
        {"NOM_EMPL", Variant("bruno"), {loCaseInsensitive}, true, 2},
        {"NOM_EMPL", Variant("Ana"), {loPartialKey}, true, 1},
        {"NOM_EMPL", Variant("anab"), {loPartialKey}, true, 4},
        {"NOM_EMPL", Variant("ANAB"), {loPartialKey, loCaseInsensitive}, true, 4},
        {"NOM_EMPL", Variant("Anabel"), {loCaseInsensitive}, true, 4},
        {"NOM_EMPL", Variant("An"), {}, false, 0},
        {"COD_EMPL;NRO_CONT", rtl::VarArrayOf({Variant(int32_t(20)), Variant("C2")}), {}, true, 3},
        {"cod_empl ; nro_cont", rtl::VarArrayOf({Variant(int32_t(40)), Variant("C1")}), {}, false, 0},
        {"NOM_EMPL", Variant::Null(), {}, false, 0},
        {"COD_EMPL", Variant(20.0), {}, true, 2},
        {"COD_EMPL", Variant(20.5), {}, false, 0}, // no whole number equals it; rounding would find 20
        {"COD_EMPL", Variant(rtl::Currency{300000}), {}, true, 4},
    };
    for (const LocateCase &c : cases) {
        ds.Last(); // not found keeps the cursor here
        EXPECT_EQ(ds.Locate(c.fields, c.key, c.options), c.found)
            << c.fields << " " << c.key.AsString().toStdString();
        EXPECT_EQ(ds.RecNo(), c.found ? c.recNo : 5) << c.fields;
    }
}

TEST_F(DataSetTest, LocateFindsNullAndRefusesBadKeys)
{
    // Only the code is filled in, so this row has the one null name that the search below can
    // find.
    ds.Append();
    ds.FieldByName("COD_EMPL").SetAsInteger(99);
    ds.Post();
    ds.First();
    EXPECT_TRUE(ds.Locate("NOM_EMPL", Variant::Null()));
    EXPECT_EQ(code(), 99);
    // A key that cannot be converted raises an error instead of reporting "not found", as do an
    // unknown field and a single key given for two fields.
    EXPECT_THROW(ds.Locate("COD_EMPL", Variant("abc")), EVariantError);
    EXPECT_THROW(ds.Locate("NOPE", Variant(int32_t(1))), EDatabaseError);
    EXPECT_THROW(ds.Locate("COD_EMPL;NRO_CONT", Variant(int32_t(1))), EDatabaseError);
}

TEST_F(DataSetTest, LookupAnswersWithoutMoving)
{
    ds.Last();
    // Lookup returns the named field of the matching record, or null without a match, and the
    // cursor stays on code 40 throughout.
    EXPECT_EQ(ds.Lookup("COD_EMPL", Variant(int32_t(10)), "NOM_EMPL").AsString(), "Ana");
    EXPECT_TRUE(rtl::VarIsNull(ds.Lookup("COD_EMPL", Variant(int32_t(11)), "NOM_EMPL")));
    EXPECT_EQ(code(), 40);
}

TEST_F(DataSetTest, BookmarksSurviveInsertsAndDeletes)
{
    ds.Locate("COD_EMPL", Variant(int32_t(30)));
    // The comma expression moves to the last row before taking the bookmark, so the constant can
    // be initialized in one statement.
    const TBookmark carla = (ds.Last(), ds.GetBookmark());
    ds.Locate("COD_EMPL", Variant(int32_t(30)));
    const TBookmark anabel = ds.GetBookmark();
    ds.First();
    // Both records go in before the current one, giving the order 2, 1, 10, 20, 20, 30, 40.
    // Deleting 10 then leaves Carla at record 6, so a bookmark has to identify the record and not
    // its position.
    ds.InsertRecord({Variant(int32_t(1))});
    ds.InsertRecord({Variant(int32_t(2))});
    ds.Locate("COD_EMPL", Variant(int32_t(10)));
    const TBookmark ana = ds.GetBookmark();
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(ana));
    EXPECT_THROW(ds.GotoBookmark(ana), EDatabaseError);
    ds.GotoBookmark(anabel);
    EXPECT_EQ(code(), 30);
    ds.GotoBookmark(carla);
    EXPECT_EQ(code(), 40);
    EXPECT_EQ(ds.RecNo(), 6);
}

TEST_F(DataSetTest, DeleteMovesToNextThenPrior)
{
    // Deleting 30 moves the cursor to its successor 40. Deleting 40, the last row, leaves no
    // successor, so the cursor falls back to the 20 before it.
    ds.Locate("COD_EMPL", Variant(int32_t(30)));
    ds.Delete();
    EXPECT_EQ(code(), 40);
    ds.Delete();
    EXPECT_EQ(code(), 20);
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(DataSetTest, DeltaWalkShowsChangesWithOriginals)
{
    ds.Locate("COD_EMPL", Variant(int32_t(20)));
    ds.Edit();
    ds.FieldByName("NOM_EMPL").SetAsString("Bruna");
    ds.Post();
    // A second edit of the same record must not start a new change or replace the stored original:
    // the walk still reports "Bruno" to "Bruni" as one modification.
    ds.Edit();
    ds.FieldByName("NOM_EMPL").SetAsString("Bruni");
    ds.Post();
    ds.Locate("COD_EMPL", Variant(int32_t(40)));
    ds.Delete();
    ds.AppendRecord({Variant(int32_t(50)), Variant("C5"), Variant("Eva")});
    ds.AppendRecord({Variant(int32_t(60))});
    ds.Delete(); // an inserted record deleted again leaves no trace
    EXPECT_EQ(ds.ChangeCount(), 3);

    struct Seen
    {
        TUpdateStatus status;
        QString oldName, newName;
        bool nameChanged, codeChanged;
    };
    std::vector<Seen> seen;
    // The callback's result tells whether a change was applied. Returning false keeps it in the
    // log, so the walk reports 0 applied and the three changes stay pending. Indexes 0 and 2 are
    // the code and the name column.
    const int applied = ds.WalkDelta([&](const TDeltaRecord &d) {
        seen.push_back({d.Status(), rtl::VarToStr(d.OldValue(2)), rtl::VarToStr(d.NewValue(2)),
                        d.FieldChanged(2), d.FieldChanged(0)});
        return false;
    });
    EXPECT_EQ(applied, 0);
    // Stops the test here on a wrong size, since the lines below index into the vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].status, usModified);
    EXPECT_EQ(seen[0].oldName, "Bruno"); // the first original is kept
    EXPECT_EQ(seen[0].newName, "Bruni");
    EXPECT_TRUE(seen[0].nameChanged);
    EXPECT_FALSE(seen[0].codeChanged);
    EXPECT_EQ(seen[1].status, usDeleted);
    EXPECT_EQ(seen[1].oldName, "Carla");
    EXPECT_EQ(seen[2].status, usInserted);
    EXPECT_EQ(seen[2].newName, "Eva");
    EXPECT_EQ(ds.ChangeCount(), 3); // kept pending

    // mark only the inserted one applied
    EXPECT_EQ(ds.WalkDelta([](const TDeltaRecord &d) { return d.Status() == usInserted; }), 1);
    EXPECT_EQ(ds.ChangeCount(), 2);
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.WalkDelta([](const TDeltaRecord &) { return true; }), 0);
    // Five again: Carla is gone and Eva was added.
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(DataSetTest, CancelUpdatesRestoresOrderAndValues)
{
    // The first 20 is edited and then deleted, 25 is inserted before 30, and the first row is
    // deleted. Undoing this must bring back "Bruno" and not the interim "X", and put the rows in
    // their old places.
    ds.Locate("COD_EMPL", Variant(int32_t(20)));
    ds.Edit();
    ds.FieldByName("NOM_EMPL").SetAsString("X");
    ds.Post();
    ds.Delete();
    ds.Locate("COD_EMPL", Variant(int32_t(30)));
    ds.InsertRecord({Variant(int32_t(25))});
    ds.First();
    ds.Delete();
    ds.CancelUpdates();
    std::vector<QString> rows;
    for (ds.First(); !ds.Eof() && rows.size() < 10; ds.Next())
        rows.push_back(ds.FieldByName("COD_EMPL").AsString() + ds.FieldByName("NRO_CONT").AsString() +
                       ds.FieldByName("NOM_EMPL").AsString());
    EXPECT_EQ(rows, (std::vector<QString>{"10C1Ana", "20C1Bruno", "20C2Bruno", "30C1anabel", "40C9Carla"}));
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST_F(DataSetTest, UpdateStatusPerRecord)
{
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
    ds.Edit();
    ds.FieldByName("NOM_EMPL").SetAsString("Y");
    ds.Post();
    EXPECT_EQ(ds.UpdateStatus(), usModified);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").OldValue().AsString(), "Ana");
    // The cursor is left on the appended record, so the status read next belongs to code 70.
    ds.AppendRecord({Variant(int32_t(70))});
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
}

TEST_F(DataSetTest, DisabledControlsHoldSignalsBack)
{
    int data = 0;
    QObject::connect(&ds, &TDataSet::dataChanged, [&data] { ++data; });
    // Until EnableControls, the edit, the assignment, the post and the move emit no dataChanged;
    // afterwards a single signal covers them all.
    ds.DisableControls();
    ds.Edit();
    ds.FieldByName("NOM_EMPL").SetAsString("Z");
    ds.Post();
    ds.Next();
    EXPECT_EQ(data, 0);
    ds.EnableControls();
    EXPECT_EQ(data, 1);
}

TEST(DataSetFields, PersistentFieldsBindByNameAndKeepSettings)
{
    TClientDataSet source;
    source.FieldDefs().Add("A", ftInteger);
    source.FieldDefs().Add("B", ftString, 5);
    source.FieldDefs().Add("C", ftFloat);
    source.CreateDataSet();
    source.AppendRecord({Variant(int32_t(1)), Variant("x"), Variant(2.5)});

    TClientDataSet target;
    target.setObjectName("T");
    // Fields added before the data arrives fix the field list and its order. SetData binds them by
    // name, so C comes first although it is the third column, and B, for which no field was added,
    // cannot be found.
    target.AddField("C", ftFloat).DisplayLabel = "Cantidad";
    target.AddField("A", ftInteger);
    target.SetData(source.Data());
    ASSERT_EQ(target.FieldCount(), 2);
    EXPECT_EQ(target.Field(0).DisplayName(), "Cantidad");
    EXPECT_EQ(target.Field(0).AsFloat(), 2.5);
    EXPECT_EQ(target.FieldByName("A").AsInteger(), 1);
    EXPECT_EQ(target.FindField("B"), nullptr);

    target.Close();
    // The packet has no column D, so opening fails, and the dataset must remain closed rather than
    // half open.
    target.AddField("D", ftInteger);
    EXPECT_THROW(target.SetData(source.Data()), EDatabaseError);
    EXPECT_FALSE(target.Active());
}

TEST(DataSetFields, DuplicateColumnNamesGetSuffixes)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("X", ftInteger);
    ds.FieldDefs().Add("x", ftInteger);
    ds.CreateDataSet();
    // Names are compared without regard to case, so "x" collides with "X" and the later column
    // takes the suffix.
    EXPECT_EQ(ds.Field(1).FieldName(), "x_1");
}

} // namespace
