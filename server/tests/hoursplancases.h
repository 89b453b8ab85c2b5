#pragma once

// The checks that run on each database: random lists answer through the plan exactly what the
// statement as written answers, and statements that only look like the list run as written.
// Parameterized by the database ("SQLite" or "PG"):
//   INSTANTIATE_TEST_SUITE_P(SQLite, HoursPlan, ::testing::Values(QStringLiteral("SQLite")));
// A PostgreSQL suite registers PgTestEnvironment too.

#include "hoursplanworld.h"
#include "server/testing/pgserversettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hoursplan {

// Random lists of one world: prototypes, range and query-by-example conditions.
inline void ExpectPlannedListsAnswerAsWritten(THoursPlanWorld &world, int lists)
{
    int answered = 0;
    for (int list = 0; list < lists; ++list) {
        TParams params = world.RandomListParams();
        const QString text = HoursText(world.RandomConditions(params));
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(world.HasPlan(text));
        const TAnswer written = world.Written(text, params);
        EXPECT_EQ(Difference(world.Planned(text, params), written), "");
        answered += written.Rows.empty() ? 0 : 1;
    }
    // rows that nobody compares prove nothing
    EXPECT_GT(answered, lists / 3);
}

struct TLookAlike
{
    const char *Name;
    QString Text;
    std::vector<std::pair<QString, Variant>> Values; // beside the list's own
};

inline void PrintTo(const TLookAlike &lookAlike, std::ostream *out)
{
    *out << lookAlike.Name;
}

// The hours statement with `from` replaced by `to` wherever it occurs.
inline QString HoursReplaced(const QString &from, const QString &to)
{
    return HoursText().replace(from, to);
}

// Statements one step away from the list: some the plan would answer wrongly, some it could answer
// but does not take.
inline std::vector<TLookAlike> LookAlikes()
{
    const QString order = QStringLiteral("FEC_INIC, FEC_FINA\r\n");
    return {
        {"DescendingOrder", HoursReplaced(order, QStringLiteral("FEC_INIC, FEC_FINA DESC\r\n")), {}},
        {"OnePrototype",
         HoursReplaced(QStringLiteral("(COD_PROT = :P_COD_PROH or COD_PROT = :P_COD_PROS)"),
                       QStringLiteral("COD_PROT = :P_COD_PROH")),
         {}},
        {"ConceptsOutsideTheSet",
         HoursReplaced(QStringLiteral("a.COD_CONC in"), QStringLiteral("a.COD_CONC not in")),
         {}},
        {"LargestInsteadOfSum",
         HoursReplaced(QStringLiteral("SUM(CAN_ACUM)"), QStringLiteral("MAX(CAN_ACUM)")),
         {}},
        {"EmployeeJoinLeftOut", HoursReplaced(QStringLiteral("\r\n  and  a.COD_EMPL = b.COD_EMPL"), {}), {}},
        {"ConditionWithOr",
         HoursText(QStringLiteral(" AND (a.COD_EMPL = :P_QBE_1 OR UPPER(APE_EMPL) LIKE :P_QBE_2)")),
         {{QStringLiteral("P_QBE_1"), Variant(7.0)},
          {QStringLiteral("P_QBE_2"), Variant(QStringLiteral("Q%"))}}},
        {"ConditionAcrossTheTables", HoursText(QStringLiteral(" AND a.NRO_CONT <> b.REL_EMPL")), {}},
        {"ConditionNotLike",
         HoursText(QStringLiteral(" AND UPPER(APE_EMPL) NOT LIKE :P_QBE_1")),
         {{QStringLiteral("P_QBE_1"), Variant(QStringLiteral("Q%"))}}},
        {"ConditionOtherThanEqual",
         HoursText(QStringLiteral(" AND a.COD_EMPL >= :P_QBE_1")),
         {{QStringLiteral("P_QBE_1"), Variant(30.0)}}},
        {"ConditionOnAValue", HoursText(QStringLiteral(" AND a.COD_CONC = 3")), {}},
    };
}

// The list's parameters over the whole of the world's dates, both prototypes.
inline TParams WholeListParams(const std::vector<std::pair<QString, Variant>> &values)
{
    TParams params;
    params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput).SetAsSmallInt(10);
    params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput).SetAsSmallInt(11);
    params.CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput).SetAsDate(rtl::EncodeDate(2024, 1, 1));
    params.CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput)
        .SetAsDate(rtl::EncodeDate(2024, 12, 31));
    for (const auto &[name, value] : values)
        params.CreateParam(ftUnknown, name, ptInput).SetValue(value);
    return params;
}

inline void ExpectLookAlikeRunsAsWritten(THoursPlanWorld &world, const TLookAlike &lookAlike)
{
    EXPECT_FALSE(world.HasPlan(lookAlike.Text));
    const TParams params = WholeListParams(lookAlike.Values);
    const TAnswer written = world.Written(lookAlike.Text, params);
    EXPECT_FALSE(written.Rows.empty());
    EXPECT_EQ(Difference(world.Planned(lookAlike.Text, params), written), "");
}

// One world per suite, built by its first test; it lives until the process ends, as a server's
// database does.
class HoursPlan : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        if (GetParam() == u"PG")
            ZM_REQUIRE_PG();
        if (!s_world) {
            s_seed = TestSeed();
            s_world = new THoursPlanWorld(Settings(), s_seed);
        }
        RecordProperty("seed", std::to_string(s_seed));
    }

    TServerDatabaseSettings Settings() const
    {
        if (GetParam() == u"PG")
            return PgServerSettings(PgTestEnvironment::Cluster()->Params());
        static QTemporaryDir *const dir = new QTemporaryDir;
        TServerDatabaseSettings settings;
        settings.Database = dir->filePath(QStringLiteral("hours.sqlite"));
        return settings;
    }

    static inline unsigned s_seed = 0;
    static inline THoursPlanWorld *s_world = nullptr;
};

TEST_P(HoursPlan, RandomListsAnswerAsWritten)
{
    SCOPED_TRACE("ZM_TEST_SEED=" + std::to_string(s_seed));
    ExpectPlannedListsAnswerAsWritten(*s_world, 150);
}

TEST_P(HoursPlan, LookAlikesRunAsWritten)
{
    for (const TLookAlike &lookAlike : LookAlikes()) {
        SCOPED_TRACE(lookAlike.Name);
        ExpectLookAlikeRunsAsWritten(*s_world, lookAlike);
    }
}

} // namespace hoursplan
