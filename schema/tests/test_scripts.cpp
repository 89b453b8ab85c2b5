#include "schema/schemascripts.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(SchemaScripts, EveryDialectStartsWithTheLibraryScriptInVersionOrder)
{
    for (const QString &dialect : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        const QStringList scripts = SchemaScripts(dialect);
        ASSERT_FALSE(scripts.isEmpty()) << dialect.toStdString();
        EXPECT_TRUE(scripts.first().endsWith(QStringLiteral("/001_library.sql")));
        for (qsizetype i = 1; i < scripts.size(); ++i)
            EXPECT_LT(SchemaScriptVersion(scripts[i - 1]), SchemaScriptVersion(scripts[i]));
        for (const QString &path : scripts)
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    EXPECT_TRUE(SchemaScripts(QStringLiteral("oracle")).isEmpty());
    EXPECT_TRUE(SchemaScripts(QString()).isEmpty());
}

TEST(SchemaScripts, VersionIsTheNumberBeforeTheFirstUnderscore)
{
    EXPECT_EQ(SchemaScriptVersion(QStringLiteral(":/schema/sqlite/001_library.sql")), 1);
    EXPECT_EQ(SchemaScriptVersion(QStringLiteral("012_business.sql")), 12);
    EXPECT_EQ(SchemaScriptVersion(QStringLiteral("library.sql")), 0);
}

TEST(SchemaStatements, SplitsAtSemicolonsOutsideQuotesAndComments)
{
    struct Case
    {
        const char *script;
        QStringList statements;
    };
    const Case cases[] = {
        {"CREATE TABLE A (X INT);\nCREATE TABLE B (Y INT);",
         {"CREATE TABLE A (X INT)", "CREATE TABLE B (Y INT)"}},
        {"INSERT INTO A VALUES ('a;b');", {"INSERT INTO A VALUES ('a;b')"}},
        {"INSERT INTO A VALUES ('it''s;');", {"INSERT INTO A VALUES ('it''s;')"}},
        {"-- note; not a statement\nSELECT 1;", {"SELECT 1"}},
        {"SELECT 1 /* a; b */ + 2", {"SELECT 1   + 2"}},
        {"SELECT \"odd;name\" FROM A", {"SELECT \"odd;name\" FROM A"}},
        {"  ;\n-- only a comment\n;", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SchemaStatements(QString::fromUtf8(c.script)), c.statements) << c.script;
}
