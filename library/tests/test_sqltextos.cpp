/*
 * Tests two pieces of SQL text handling in TDtmGnLibre: cutting the WHERE clause out of a
 * statement, and replacing a query's ORDER BY. The first needs nothing but text, so its tests are
 * tables of statements plus a random run. The second rewrites and reopens a live query, so it
 * works on a small SQLite table and checks both the resulting SQL and the order of the rows. In
 * both, keywords count when they belong to the outer statement, not to a quoted text or a
 * subquery.
 */
#include "library/ugnlibre.h"
#include "platform/db/dbquery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

// Lets googletest print a QString readably in failures. It has to stay outside the unnamed
// namespace, because argument-dependent lookup searches the namespace of QString.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

struct CasoWhere
{
    const char *Comando;
    const char *Clausula;
};

// The clause runs from WHERE up to GROUP BY or ORDER BY, or to the end, and keeps the white space
// before that keyword: "... WHERE A = 1 ORDER BY B" gives "WHERE A = 1 ". HAVING on its own does
// not end it, and a line break between GROUP and BY does not hide the pair.
TEST(SentenciaWhere, CutsTheStatementsOwnClauseKeepingItsCase)
{
    const CasoWhere casos[] = {
        {"SELECT * FROM T WHERE A = 1", "WHERE A = 1"},
        {"SELECT * FROM T WHERE A = 1 ORDER BY B", "WHERE A = 1 "},
        {"SELECT * FROM T WHERE A = 1 GROUP BY B ORDER BY C", "WHERE A = 1 "},
        {"SELECT * FROM T WHERE A = 1 GROUP BY B HAVING COUNT(*) > 1 ORDER BY B", "WHERE A = 1 "},
        {"SELECT * FROM T", ""},
        {"", ""},
        {"select * from t where a = 1 order by b", "where a = 1 "},
        {"Select * From T Where A = 1 Order By B", "Where A = 1 "},
        // command texts are stored with a line break after them
        {"SELECT * FROM T\nWHERE A = 1\n", "WHERE A = 1\n"},
        {"SELECT * FROM T\nWHERE A = 1\nORDER BY B\n", "WHERE A = 1\n"},
        {"SELECT * FROM T WHERE(A = 1)ORDER BY B", "WHERE(A = 1)"},
        {"SELECT * FROM T WHERE A = 1\nGROUP\n   BY A", "WHERE A = 1\n"},
        {"select * from t where a = 1 group by b order by c", "where a = 1 "},
        {"SELECT * FROM T WHERE A = 1\tORDER BY B", "WHERE A = 1\t"},
        {"SELECT * FROM T WHERE A = 1  HAVING COUNT(*) > 1 ORDER BY B", "WHERE A = 1  HAVING COUNT(*) > 1 "},
        {"SELECT * FROM T ORDER BY B", ""},
        {"WHERE", "WHERE"},
    };
    for (const CasoWhere &caso : casos) {
        // The dataset is never opened; its command text is all that is read, so no connection is
        // needed.
        TClientDataSet qry;
        qry.CommandText = QString::fromUtf8(caso.Comando);
        EXPECT_EQ(TDtmGnLibre().SentenciaWhere(qry), QString::fromUtf8(caso.Clausula)) << caso.Comando;
    }
}

// Quotes, brackets, comments and parentheses hide the keywords inside them, and a keyword must be
// a whole word, so NOWHERE and ORDER_BY do not count. An unclosed "(" therefore hides the ORDER BY
// after it, and the clause runs to the end.
TEST(SentenciaWhere, KeywordsInTextsNamesCommentsAndSubqueriesAreNotTheStatements)
{
    const CasoWhere casos[] = {
        {"SELECT * FROM T WHERE B = 'x ORDER BY y' ORDER BY C", "WHERE B = 'x ORDER BY y' "},
        {"SELECT * FROM T WHERE B = 'it''s GROUP BY' ORDER BY C", "WHERE B = 'it''s GROUP BY' "},
        {"SELECT 'WHERE' AS W FROM T", ""},
        {"SELECT [WHERE] FROM T", ""},
        {"SELECT \"GROUP BY\" FROM T WHERE A = 1", "WHERE A = 1"},
        {"SELECT NOWHERE, ORDER_BY FROM T WHERE SOMEWHERE = 1", "WHERE SOMEWHERE = 1"},
        {"SELECT * FROM T -- WHERE X = 2\nWHERE A = 1 /* ORDER BY */ ORDER BY B",
         "WHERE A = 1 /* ORDER BY */ "},
        {"SELECT * FROM (SELECT * FROM U WHERE X = 1 ORDER BY X) Q WHERE A = 1 ORDER BY B", "WHERE A = 1 "},
        {"SELECT * FROM T WHERE A IN (SELECT B FROM U GROUP BY B) ORDER BY A",
         "WHERE A IN (SELECT B FROM U GROUP BY B) "},
        {"SELECT (SELECT MAX(X) FROM U WHERE U.K = T.K) FROM T", ""},
        // broken texts: a stray parenthesis is ignored, an unclosed quote runs to the end
        {"SELECT * FROM T WHERE A = 1) ORDER BY B", "WHERE A = 1) "},
        {"SELECT * FROM T WHERE A = 'x ORDER BY B", "WHERE A = 'x ORDER BY B"},
        {"SELECT * FROM T WHERE A = (1 ORDER BY B", "WHERE A = (1 ORDER BY B"},
    };
    for (const CasoWhere &caso : casos) {
        TClientDataSet qry;
        qry.CommandText = QString::fromUtf8(caso.Comando);
        EXPECT_EQ(TDtmGnLibre().SentenciaWhere(qry), QString::fromUtf8(caso.Clausula)) << caso.Comando;
    }
}

// ORDER starts at position 40,029, above the 32,767 that a signed 16-bit index can hold.
TEST(SentenciaWhere, TextsBeyondSixteenBitPositions)
{
    const QString largo(40'000, u'x');
    TClientDataSet qry;
    qry.CommandText = QStringLiteral("SELECT * FROM T WHERE A = '%1' ORDER BY B").arg(largo);
    EXPECT_EQ(TDtmGnLibre().SentenciaWhere(qry), QStringLiteral("WHERE A = '%1' ").arg(largo));
}

TEST(SentenciaWhere, AnyMixOfKeywordsQuotesAndParenthesesGivesAPieceOfTheText)
{
    // Pieces are joined without separators, so they can also run together into words such as
    // "WHEREA" that are not keywords.
    const char *const piezas[] = {"WHERE", "where", "GROUP", "ORDER", "BY", " ",  "\n", "(", ")", "'",
                                  "\"",    "[",     "]",     "--",    "/*", "*/", "A",  "=", "1", ","};
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 azar(20261222);
    std::uniform_int_distribution<int> pieza(0, int(std::size(piezas)) - 1), largo(0, 40);
    for (int caso = 0; caso < 5'000; ++caso) {
        TClientDataSet qry;
        for (int n = largo(azar); n > 0; --n)
            qry.CommandText += QString::fromUtf8(piezas[pieza(azar)]);
        const QString clausula = TDtmGnLibre().SentenciaWhere(qry);
        // An empty result is valid for a text with no WHERE of its own.
        if (clausula.isEmpty())
            continue;
        EXPECT_TRUE(clausula.startsWith(u"WHERE", Qt::CaseInsensitive)) << qry.CommandText.toStdString();
        EXPECT_TRUE(qry.CommandText.contains(clausula)) << qry.CommandText.toStdString();
    }
}

// A query on a small SQLite table T (A, B): rows (1, 30), (2, 10), (3, 20).
class VerOrden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.SetDriverName(QStringLiteral("SQLite"));
        m_db.Database = m_dir.filePath(QStringLiteral("orden.db"));
        m_db.ExecSQL(QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER)"));
        m_db.ExecSQL(QStringLiteral("INSERT INTO T VALUES (1, 30), (2, 10), (3, 20)"));
        m_query.SetConnection(&m_db);
    }

    // Reads column A from the first row in the query's current order, joined with spaces, such as
    // "1 3 2" for B descending.
    QString ValoresDeA()
    {
        QStringList valores;
        for (m_query.First(); !m_query.Eof(); m_query.Next())
            valores << m_query.FieldByName(QStringLiteral("A")).AsString();
        return valores.join(u' ');
    }

    // Declared first so that it is destroyed last, after the query and the connection have let go
    // of the database file.
    QTemporaryDir m_dir;
    TDbConnection m_db;
    TDbQuery m_query;
    TDtmGnLibre m_libre;
};

// The text is cut at the statement's ORDER BY and the new ordering is added as a separate last
// line, with the filter's spaces kept: " B " gives " ORDER BY  B ". A blank filter just removes
// the ordering. In the subquery case, the inner ORDER BY with LIMIT 2 picks rows 1 and 2, and
// sorting those by B (30 and 10) gives "2 1".
TEST_F(VerOrden, ReplacesTheStatementsOrderingAndReopens)
{
    const struct
    {
        QStringList Sql;
        QString Filtro;
        QStringList SqlFinal;
        QString Filas;
    } casos[] = {
        {{"SELECT A, B", "FROM T", "ORDER BY A"},
         "B DESC",
         {"SELECT A, B\nFROM T\n", " ORDER BY B DESC"},
         "1 3 2"},
        {{"SELECT A, B FROM T ORDER BY B"}, "   ", {"SELECT A, B FROM T "}, ""},
        {{"SELECT A, B FROM T ORDER BY B"}, "", {"SELECT A, B FROM T "}, ""},
        {{"select a, b from t order by b"}, "a", {"select a, b from t ", " ORDER BY a"}, "1 2 3"},
        {{"SELECT A, B FROM T"}, " B ", {"SELECT A, B FROM T", " ORDER BY  B "}, "2 3 1"},
        {{"SELECT A, B FROM T"}, "T.B desc, 1", {"SELECT A, B FROM T", " ORDER BY T.B desc, 1"}, "1 3 2"},
        {{"SELECT A, B FROM T WHERE B <> 'order by' ORDER BY A"},
         "2",
         {"SELECT A, B FROM T WHERE B <> 'order by' ", " ORDER BY 2"},
         "2 3 1"},
        // everything from the keyword on goes, the lines after it too
        {{"SELECT A, B FROM T", "ORDER BY B,", "A"},
         "A DESC",
         {"SELECT A, B FROM T\n", " ORDER BY A DESC"},
         "3 2 1"},
        // the subquery keeps its own ordering (it picks the rows); only the statement's is replaced
        {{"SELECT A, B FROM (SELECT A, B FROM T ORDER BY A LIMIT 2)", "ORDER BY A"},
         "B",
         {"SELECT A, B FROM (SELECT A, B FROM T ORDER BY A LIMIT 2)\n", " ORDER BY B"},
         "2 1"},
    };
    for (const auto &caso : casos) {
        m_query.SetSQL(caso.Sql);
        // Opened beforehand, so that the change is made on an active query.
        m_query.Open();
        m_libre.VerOrden(m_query, caso.Filtro);
        EXPECT_TRUE(m_query.Active());
        EXPECT_EQ(m_query.SQL(), caso.SqlFinal) << caso.Sql.join(u'|').toStdString();
        const QString filas = ValoresDeA();
        // No expected rows means no ORDER BY is left, and SQL then promises no order; the number
        // of rows is all that can be checked.
        if (!caso.Filas.isEmpty())
            EXPECT_EQ(filas, caso.Filas) << caso.Sql.join(u'|').toStdString();
        else
            EXPECT_EQ(filas.split(u' ').size(), 3);
    }
}

// The ordering is checked before the query is touched, so a refusal leaves it open with its old
// SQL. Column names, qualified names, positions and one direction per column pass in the test
// above; expressions, texts, comments and empty items do not.
TEST_F(VerOrden, AnOrderingThatIsNotAListOfColumnsIsRefusedAndTheQueryLeftAsItWas)
{
    const QStringList sql{QStringLiteral("SELECT A, B FROM T"), QStringLiteral("ORDER BY A")};
    const char *filtros[] = {
        "B; DROP TABLE T",
        "B DESC) UNION SELECT 1, 2 --",
        "(SELECT 1)",
        "B -- comment",
        "UPPER(B)",
        "B DESC DESC",
        "A,,B",
        "'B'",
    };
    for (const char *filtro : filtros) {
        m_query.SetSQL(sql);
        m_query.Open();
        EXPECT_THROW(m_libre.VerOrden(m_query, QString::fromUtf8(filtro)), Exception) << filtro;
        EXPECT_TRUE(m_query.Active()) << filtro;
        EXPECT_EQ(m_query.SQL(), sql) << filtro;
    }
    EXPECT_EQ(m_db.ExecSQL(QStringLiteral("DELETE FROM T WHERE 0 = 1")), 0); // the table is still there
}

// Here the ordering is valid and the failure comes from opening, after the text was replaced. The
// new SQL therefore stays in the query, unlike after a refused ordering.
TEST_F(VerOrden, OpenErrorsReachTheCaller)
{
    m_query.SetSQL({QStringLiteral("SELECT A FROM MISSING ORDER BY A")});
    EXPECT_THROW(m_libre.VerOrden(m_query, QStringLiteral("A")), Exception);
    EXPECT_EQ(m_query.SQL(),
              (QStringList{QStringLiteral("SELECT A FROM MISSING "), QStringLiteral(" ORDER BY A")}));
}

} // namespace
