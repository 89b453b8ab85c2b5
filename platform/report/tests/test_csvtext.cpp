/*
 * Compares CsvText's bytes with expected records: fields are quoted only for commas, quotes or
 * line breaks, not for outer blanks, and each row ends in CR LF.
 */
#include "platform/report/csvtext.h"
#include "platform/ui/testing/guitestmain.h"

namespace {

struct CsvCase
{
    QStringList row;
    const char *line;
};

TEST(CsvText, QuotesOnlyWhatNeedsIt)
{
    const CsvCase cases[] = {
        {{"simple", "Ñandú"}, "simple,Ñandú\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"dice \"hola\""}, "\"dice \"\"hola\"\"\"\r\n"},
        {{"dos\nlíneas", "x\r"}, "\"dos\nlíneas\",\"x\r\"\r\n"},
        {{"", " espacio "}, ", espacio \r\n"},
    };
    for (const CsvCase &c : cases)
        EXPECT_EQ(CsvText({c.row}), QByteArray(c.line)) << c.line;
}

TEST(CsvText, OneRecordPerRow)
{
    EXPECT_EQ(CsvText({{"1", "a"}, {"2", "b"}}), QByteArray("1,a\r\n2,b\r\n"));
    // No rows give no bytes, not even a line end.
    EXPECT_EQ(CsvText({}), QByteArray());
}

} // namespace
