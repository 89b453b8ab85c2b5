/*
 * Checks the way of CSV data from a file's bytes to typed values and back. ReadAll drives a reader
 * over a whole text and hands the tests records to compare by line, fault and fields; written
 * records take the same way to show that they survive it. The step before, decoding a file, and
 * the step after, turning one field into a Variant, have tests of their own. Expected results sit
 * in tables, and a failure prints the name or text of its case.
 */
#include "platform/rtl/exception.h"
#include "zadmin/csv.h"
#include "zadmin/csvvalues.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The reader fills one record object again and again, so each record is copied out before the next
// call overwrites it. Records with a fault are collected too, since a fault does not end the loop.
std::vector<TCsvRecord> ReadAll(const QString &text)
{
    TCsvReader reader(text);
    std::vector<TCsvRecord> records;
    TCsvRecord record;
    while (reader.Next(record))
        records.push_back(record);
    return records;
}

struct TExpected
{
    int line;
    QStringList fields;
    // Empty for a sound record. Otherwise it is the full text of the fault, and the fields listed
    // beside it are not compared.
    const char *fault = "";
};

TEST(Csv, ReadsRecordsAsSpreadsheetsWriteThem)
{
    const struct
    {
        const char *name;
        QString text;
        QChar separator;
        std::vector<TExpected> records;
    } cases[] = {
        {"LF and a last line without end",
         QStringLiteral("a,b\nc,d"),
         u',',
         {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"CRLF", QStringLiteral("a,b\r\nc,d\r\n"), u',', {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"semicolons, commas as decimal marks",
         QStringLiteral("A;B;C\r\n1;8,5;\"x;y\"\r\n"),
         u';',
         {{1, {"A", "B", "C"}}, {2, {"1", "8,5", "x;y"}}}},
        {"the header decides", QStringLiteral("A,B\n1;2,3\n"), u',', {{1, {"A", "B"}}, {2, {"1;2", "3"}}}},
        {"a separator inside quotes does not count",
         QStringLiteral("\"A;B;C\",D\n"),
         u',',
         {{1, {"A;B;C", "D"}}}},
        {"separator found past leading blank lines", QStringLiteral("\n\nA;B\n"), u';', {{3, {"A", "B"}}}},
        {"empty fields", QStringLiteral(",x,\n"), u',', {{1, {"", "x", ""}}}},
        {"quoted comma and doubled quote",
         QStringLiteral("\"a,b\",\"say \"\"hi\"\"\"\n"),
         u',',
         {{1, {"a,b", "say \"hi\""}}}},
        {"line break inside quotes moves the next line",
         QStringLiteral("\"one\r\ntwo\",x\nnext\n"),
         u',',
         {{1, {"one\r\ntwo", "x"}}, {3, {"next"}}}},
        {"blank lines skipped but counted", QStringLiteral("\n\r\na\n\nb\n"), u',', {{3, {"a"}}, {5, {"b"}}}},
        {"byte-order mark", QStringLiteral("\uFEFFCOD;X\n"), u';', {{1, {"COD", "X"}}}},
        {"lone carriage return is text", QStringLiteral("a\rb\n"), u',', {{1, {"a\rb"}}}},
        {"spaces kept", QStringLiteral(" a , b \n"), u',', {{1, {" a ", " b "}}}},
        // a broken record is reported and the reader goes on at the next line
        {"faults and the lines after them",
         QStringLiteral("h\n\"x\"y,z\nb\"c\nok\n\"open,\nmore\n"),
         u',',
         {{1, {"h"}},
          {2, {"x"}, "texto después de las comillas de cierre"},
          {3, {"b"}, "comillas dentro de un campo sin comillas"},
          {4, {"ok"}},
          {5, {"open,\nmore\n"}, "comillas sin cerrar"}}},
    };
    for (const auto &c : cases) {
        // A reader of its own, asked before a first Next: the separator must be known without a
        // record having been read.
        EXPECT_EQ(TCsvReader(c.text).Separator(), c.separator) << c.name;
        const std::vector<TCsvRecord> records = ReadAll(c.text);
        // Stops on a mismatch, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(records.size(), c.records.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].Line, c.records[i].line) << c.name << " " << i;
            EXPECT_EQ(records[i].Fault, QString::fromUtf8(c.records[i].fault)) << c.name << " " << i;
            if (records[i].Fault.isEmpty()) {
                EXPECT_EQ(records[i].Fields, c.records[i].fields) << c.name << " " << i;
            }
        }
    }
}

TEST(Csv, WrittenRecordsReadBack)
{
    // One field for each character that affects quoting: the separator, the quote, a line feed and
    // a carriage return, with a plain and an empty field among them.
    const QStringList fields = {"plain", "a,b", "say \"hi\"", "two\nlines", "", "cr\r"};
    const QString text = CsvRecord(fields) + CsvRecord({"x"});
    EXPECT_TRUE(text.startsWith(QStringLiteral("plain,\"a,b\",\"say \"\"hi\"\"\",")));
    const std::vector<TCsvRecord> records = ReadAll(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Fields, fields);
    EXPECT_EQ(records[1].Line, 3);
}

TEST(Csv, FilesAreReadInTheirEncoding)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        // The literals are broken after an escape where the next character would otherwise join
        // it: "\xb1a" would be read as one hex number, "\02" as one octal number. The UTF-16 text
        // holds zero bytes, so its length of 18 is given; without it the array would end at the
        // first zero.
        QByteArray bytes;
        bool noted; // read as Windows-1252
    } cases[] = {
        {"UTF-8",
         "Pe\xc3\xb1"
         "a 20\xe2\x82\xac",
         false},
        {"UTF-8 with its mark",
         "\xef\xbb\xbfPe\xc3\xb1"
         "a 20\xe2\x82\xac",
         false},
        {"UTF-16 with its mark",
         QByteArray("\xff\xfeP\0e\0\xf1\0a\0 \0"
                    "2\0"
                    "0\0\xac\x20",
                    18),
         false},
        {"Windows-1252",
         "Pe\xf1"
         "a 20\x80",
         true},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing writes out the buffered bytes before ReadCsvText opens the same path.
        file.close();
        QString note;
        // The four encodings must give the same text. The Windows-1252 bytes cannot pass as UTF-8:
        // 0xf1 would begin a sequence of four bytes, and the "a" after it cannot continue one.
        EXPECT_EQ(ReadCsvText(path, &note), QStringLiteral("Peña 20€")) << c.name;
        EXPECT_EQ(note.contains(QStringLiteral("Windows-1252")), c.noted) << c.name;
    }
    EXPECT_THROW(ReadCsvText(dir.filePath(QStringLiteral("none.csv")), nullptr), Exception);
}

TEST(CsvValues, OfficesFormsAreRead)
{
    // Either decimal mark is taken, so "-1,5e2" gives -150, but "1.234,5" with both is refused
    // rather than interpreted. Dates with slashes are day first: "01/03/2024" is 1 March. Spaces
    // around a value are dropped.
    const struct
    {
        const char *text;
        TFieldType type;
        const char *expected; // in the written form; nullptr: refused with that reason
        const char *reason = "";
    } cases[] = {
        {"7.5", ftFloat, "7.5"},
        {"7,5", ftFloat, "7.5"},
        {" 8 ", ftFloat, "8"},
        {",25", ftFloat, "0.25"},
        {"-1,5e2", ftFloat, "-150"},
        {"1.234,5", ftFloat, nullptr, "sin separador de miles"},
        {"8h", ftFloat, nullptr, "no es un número"},
        {"nan", ftFloat, nullptr, "no es un número"},
        {"1e999", ftFloat, nullptr, "no es un número"},
        {"100", ftSmallint, "100"},
        {"100,5", ftSmallint, nullptr, "no es un número entero"},
        {"40000", ftSmallint, nullptr, "fuera del rango -32768 a 32767"},
        {"2024-03-01", ftDateTime, "2024-03-01"},
        {"01/03/2024", ftDateTime, "2024-03-01"},
        {"1/3/2024", ftDateTime, "2024-03-01"},
        {"29/02/2024", ftDate, "2024-02-29"},
        {"30/02/2024", ftDate, nullptr, "esa fecha no existe"},
        {"2024-02-30", ftDate, nullptr, "esa fecha no existe"},
        {"01/03/24", ftDate, nullptr, "cuatro cifras"},
        {"03-01-2024", ftDate, nullptr, "AAAA-MM-DD o dd/mm/aaaa"},
        {"01/03/2024 0:00", ftDate, nullptr, "AAAA-MM-DD o dd/mm/aaaa"},
        {"  C1 ", ftString, "C1"},
    };
    for (const auto &c : cases) {
        try {
            const Variant value = ParseCsvValue(QString::fromUtf8(c.text), c.type, 0);
            // A value that should have been refused stops the test here, before the null expected
            // text is used.
            ASSERT_NE(c.expected, nullptr) << c.text;
            EXPECT_EQ(FormatCsvValue(value, c.type), QString::fromUtf8(c.expected)) << c.text;
        } catch (const Exception &error) {
            // The reverse case: a value that should have been read was refused, or could not be
            // formatted.
            ASSERT_EQ(c.expected, nullptr) << c.text << ": " << error.Message.toStdString();
            EXPECT_TRUE(error.Message.contains(QString::fromUtf8(c.reason))) << error.Message.toStdString();
        }
    }
    // A blank field is a null, not a bad number; whether a column may be empty is for the caller
    // to decide.
    EXPECT_TRUE(rtl::VarIsNull(ParseCsvValue(QStringLiteral("  "), ftFloat, 0)));
}

TEST(CsvValues, NumbersRoundTripInTheirShortestForm)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{8, "8"},
                 {7.25, "7.25"},
                 {0.1, "0.1"},
                 {-150, "-150"},
                 {12345678901, "12345678901"},
                 {1.0 / 3, "0.3333333333333333"},
                 {1e20, "1e+20"}};
    for (const auto &c : cases) {
        const QString text = FormatCsvValue(Variant(c.value), ftFloat);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // Compared without a tolerance: the text must have enough digits to give the very same
        // double, as the sixteen 3s do for 1.0 / 3.
        EXPECT_EQ(ParseCsvValue(text, ftFloat, 0).AsDouble(), c.value) << c.text;
    }
    EXPECT_TRUE(rtl::VarIsNull(ParseCsvValue(QString(), ftFloat, 0)));
    EXPECT_EQ(FormatCsvValue(Variant::Null(), ftFloat), QString());
}

} // namespace
