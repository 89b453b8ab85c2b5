#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One record of a CSV file: its fields, the line it starts on (the header is line 1) and, when its
// quoting is broken, what is wrong (its fields are then not to be used).
struct TCsvRecord
{
    QStringList Fields;
    int Line = 0;
    QString Fault;
};

// Records as RFC 4180 has them and as spreadsheets write them: separated by commas or, as in
// Spanish locales, by semicolons (whichever the first record uses more); a field in double quotes
// may hold separators, line breaks and doubled quotes; records end at CRLF or LF. Blank lines and a
// leading byte-order mark are skipped. A record with broken quoting is reported in its Fault and
// the reader goes on at the next line, so that one pass finds every fault.
class TCsvReader
{
public:
    explicit TCsvReader(QString text);

    QChar Separator() const { return m_separator; }
    // The next record; false after the last one.
    bool Next(TCsvRecord &record);

private:
    QString readQuoted(TCsvRecord &record);
    QString readPlain(TCsvRecord &record);
    bool atLineEnd() const;
    void skipLineEnd();
    void skipRestOfLine();

    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    QChar m_separator = u',';
};

// The text of a CSV file: UTF-8 (with or without a byte-order mark) or UTF-16 with its mark; bytes
// that are not UTF-8 are read as Windows-1252, the code page spreadsheets write plain CSV in, and
// `note` says so. Raises Exception when the file cannot be read.
QString ReadCsvText(const QString &path, QString *note);

// One record separated by commas, each field quoted only when it holds a comma, a quote or a line
// break; ends in CRLF.
QString CsvRecord(const QStringList &fields);
