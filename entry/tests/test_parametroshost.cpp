/*
 * Pins down how a host parameter string is cut into a list and an optional clause.
 * SepararParametros takes the text by reference, puts the list in the global gSlParams and leaves
 * the clause, or nothing, in the text itself, so the tests look at both. A table of inputs covers
 * blanks, quotes and control characters; separate tests cover the length limit and the trimming
 * helper.
 */
#include "entry/parametroshost.h"
#include "framework/session.h"
#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    const char16_t *input;
    QStringList parametros;
    QString clausula;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase; a failing case then shows its input text instead of raw bytes.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.input).toStdString();
}

class SplitTest : public testing::TestWithParam<SplitCase>
{
protected:
    // gSlParams outlives a case, so the session is cleaned here, which also happens when an
    // expectation has failed.
    void TearDown() override { LimpiarSesion(); }
};

TEST_P(SplitTest, ListAndClause)
{
    // A leftover entry proves that the split replaces the list rather than appending to it.
    gSlParams = {QStringLiteral("from an earlier load")};
    QString texto = QString::fromUtf16(GetParam().input);
    SepararParametros(texto);
    EXPECT_EQ(gSlParams, GetParam().parametros);
    EXPECT_EQ(texto, GetParam().clausula);
}

// Quotes keep blanks inside one entry: X "AND a = 1" Y gives the list X, Y and the clause AND a =
// 1, while the same kind of condition without quotes loses just the word AND to the clause. Blanks
// in front produce an empty first entry, but blanks at the end add none.
INSTANTIATE_TEST_SUITE_P(
    HostParameters, SplitTest,
    testing::Values(SplitCase{u"A B C", {"A", "B", "C"}, ""}, SplitCase{u"A    B", {"A", "B"}, ""},
                    SplitCase{u"  A B", {"", "A", "B"}, ""}, SplitCase{u"A B   ", {"A", "B"}, ""},
                    SplitCase{u"A \"B C\" D", {"A", "B C", "D"}, ""},
                    SplitCase{u"\"B C\"D", {"B C", "D"}, ""}, SplitCase{u"\"  B C \"", {"B C"}, ""},
                    SplitCase{u"A B \"AND COD_EMPR = 1\"", {"A", "B"}, "AND COD_EMPR = 1"},
                    SplitCase{u"X \"AND a = 1\" Y", {"X", "Y"}, "AND a = 1"},
                    SplitCase{u"\"and x\" \"AND y\"", {}, "and x"}, SplitCase{u"A ANDES", {"A"}, "ANDES"},
                    SplitCase{u"AND COD_EMPR = 1", {"COD_EMPR", "=", "1"}, "AND"},
                    SplitCase{u"A A", {"A", "A"}, ""}, SplitCase{u"A\tB C", {"A\tB", "C"}, ""},
                    // Every entry that begins with AND leaves the list; the first one is the clause.
                    SplitCase{u"A and1 B AND2", {"A", "B"}, "and1"}, SplitCase{u"AND", {}, "AND"},
                    SplitCase{u"andes AN anD", {"AN"}, "andes"}, SplitCase{u"B AND", {"B"}, "AND"},
                    SplitCase{u"  \"AND x\" \"and y\" Z", {"", "Z"}, "AND x"},
                    SplitCase{u"\x01"
                              u"AND x",
                              {"x"},
                              "AND"},
                    SplitCase{u"\"\tB C\t\" D", {"B C", "D"}, ""}, SplitCase{u"A B\t\x01", {"A", "B"}, ""},
                    SplitCase{u"\"A\"\"B\"", {"A", "B"}, ""},
                    // Control characters trim like blanks but do not separate.
                    SplitCase{u"\tA B", {"A", "B"}, ""}, SplitCase{u"A \x01 B\x01", {"A", "B"}, ""},
                    SplitCase{u"\t A", {"", "A"}, ""}, SplitCase{u"An", {"An"}, ""},
                    // Quotes the host does not send: nothing of the text is lost.
                    SplitCase{u"A\"B C\" D", {"A", "B C", "D"}, ""},
                    SplitCase{u"A \"never closed", {"A", "never closed"}, ""}, SplitCase{u"\"", {""}, ""},
                    SplitCase{u"\"\" \"\"", {"", ""}, ""}, SplitCase{u"A\"", {"A", ""}, ""}));

TEST(SplitLimits, LongestStringSplitsCompletely)
{
    // Two characters per pair plus the Z reach the limit exactly because the limit is odd; the
    // assertion below guards that.
    QString texto = QStringLiteral("A ").repeated(kMaxParametrosHost / 2) + u'Z';
    ASSERT_EQ(texto.size(), kMaxParametrosHost);
    SepararParametros(texto);
    EXPECT_EQ(gSlParams.size(), kMaxParametrosHost / 2 + 1);
    EXPECT_EQ(gSlParams.back(), QStringLiteral("Z"));
    EXPECT_TRUE(texto.isEmpty());
    LimpiarSesion();
}

TEST(SplitLimits, ManyClausesKeepTheFirst)
{
    // All 8001 entries beginning with AND must leave the list, yet the clause stays the first of
    // them.
    QString texto = QStringLiteral("\"AND first\" ") + QStringLiteral("AND ").repeated(8000) + u'x';
    SepararParametros(texto);
    EXPECT_EQ(gSlParams, QStringList{QStringLiteral("x")});
    EXPECT_EQ(texto, QStringLiteral("AND first"));
    LimpiarSesion();
}

TEST(SplitLimits, LongerStringIsRefusedAndNothingChanges)
{
    gSlParams = {QStringLiteral("kept")};
    // One character over the limit must throw before either output is touched.
    const QString original = QString(kMaxParametrosHost + 1, u'A');
    QString texto = original;
    EXPECT_THROW(SepararParametros(texto), Exception);
    EXPECT_EQ(texto, original);
    EXPECT_EQ(gSlParams, QStringList{QStringLiteral("kept")});
    LimpiarSesion();
}

TEST(RecortarBlancos, DropsCodesUpTo32OnBothEnds)
{
    EXPECT_EQ(RecortarBlancos(u"\x01\t A\tB \x1f"), QStringLiteral("A\tB"));
    // The no-break space is code 160, above 32, so it is not trimmed.
    EXPECT_EQ(RecortarBlancos(u"\u00a0A\u00a0"), QStringLiteral("\u00a0A\u00a0"));
    EXPECT_TRUE(RecortarBlancos(u" \r\n ").isEmpty());
}

} // namespace
