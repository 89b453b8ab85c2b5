#pragma once

#include <QString>
#include <QStringList>

// Comma-separated records as RFC 4180 has them: a field in double quotes may hold commas, line
// breaks and doubled quotes; records end at CRLF or LF. Blank lines and a leading byte-order mark
// are skipped, since spreadsheets write them.
class TCsvReader
{
public:
    explicit TCsvReader(QString text);

    // The next record and the line it starts on; false after the last one. A quote left open or
    // text after a closing quote raises Exception "línea N: ...".
    bool Next(QStringList &fields, int &line);

private:
    QString readQuoted();
    QString readPlain();
    bool atLineEnd() const;

    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// One record, each field quoted only when it holds a comma, a quote or a line break; ends in CRLF.
QString CsvRecord(const QStringList &fields);
