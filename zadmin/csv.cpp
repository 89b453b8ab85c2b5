/*
 * Reads CSV text one record at a time with a cursor, m_pos, over the whole text, and writes
 * records back out. ReadCsvText turns a file's bytes into text, the constructor picks the
 * separator, and each Next call goes on where the last one stopped. The field readers leave the
 * cursor on a separator, a line end, the end of the text or, after a fault, the character at
 * fault. m_line moves along with the cursor.
 */
#include "csv.h"

#include "platform/rtl/exception.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The separator the first record uses more, outside quotes; a comma when it uses neither.
QChar DetectSeparator(const QString &text, qsizetype pos)
{
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    bool started = false; // blank lines before the first record do not end it
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        // A doubled quote flips the state twice and so leaves it right. In "a,b,c";d the commas
        // are inside quotes, so the one semicolon wins.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\n' && started)
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
        started = started || !c.isSpace();
    }
    return semicolons > commas ? u';' : u',';
}

} // namespace

TCsvReader::TCsvReader(QString text) : m_text(std::move(text))
{
    // A byte-order mark left in the text would become part of the first field.
    if (m_text.startsWith(QChar(0xFEFF)))
        m_pos = 1;
    m_separator = DetectSeparator(m_text, m_pos);
}

bool TCsvReader::atLineEnd() const
{
    // A carriage return without a line feed after it ends nothing and stays in the field.
    return m_text[m_pos] == u'\n' ||
           (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n');
}

void TCsvReader::skipLineEnd()
{
    // Call only when atLineEnd() holds: a carriage return is then known to have its line feed, and
    // both are passed.
    m_pos += m_text[m_pos] == u'\r' ? 2 : 1;
    ++m_line;
}

void TCsvReader::skipRestOfLine()
{
    while (m_pos < m_text.size() && !atLineEnd())
        ++m_pos;
}

bool TCsvReader::Next(TCsvRecord &record)
{
    while (m_pos < m_text.size() && atLineEnd())
        skipLineEnd();
    if (m_pos >= m_text.size())
        return false;
    record.Line = m_line;
    record.Fields.clear();
    record.Fault.clear();
    // Each round reads one field. After a separator a further field always follows, even at the
    // end of the text: "a,," gives three fields, the last two empty.
    for (;;) {
        record.Fields.append(m_pos < m_text.size() && m_text[m_pos] == u'"' ? readQuoted(record)
                                                                            : readPlain(record));
        // Moving to the line end keeps the separator test below from going on with the broken
        // record.
        if (!record.Fault.isEmpty())
            skipRestOfLine();
        if (m_pos >= m_text.size())
            return true;
        if (m_text[m_pos] == m_separator) {
            ++m_pos;
            continue;
        }
        skipLineEnd();
        return true;
    }
}

QString TCsvReader::readQuoted(TCsvRecord &record)
{
    QString field;
    for (++m_pos;; ++m_pos) {
        if (m_pos >= m_text.size()) {
            record.Fault = QStringLiteral("comillas sin cerrar");
            return field;
        }
        const QChar c = m_text[m_pos];
        if (c == u'"') {
            // Two quotes stand for one: "a""b" reads as a"b.
            if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'"') {
                field += c;
                ++m_pos;
                continue;
            }
            ++m_pos;
            break;
        }
        // Line breaks inside quotes never reach skipLineEnd, so they are counted here to keep
        // later records' line numbers right.
        if (c == u'\n')
            ++m_line;
        field += c;
    }
    if (m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineEnd())
        record.Fault = QStringLiteral("texto después de las comillas de cierre");
    return field;
}

QString TCsvReader::readPlain(TCsvRecord &record)
{
    const qsizetype start = m_pos;
    for (; m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineEnd(); ++m_pos) {
        if (m_text[m_pos] == u'"') {
            record.Fault = QStringLiteral("comillas dentro de un campo sin comillas");
            break;
        }
    }
    return m_text.mid(start, m_pos - start);
}

QString ReadCsvText(const QString &path, QString *note)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("no se puede leer %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    // Stateless makes a character cut off at the end of the bytes an error instead of holding it
    // for a next call.
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8), QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the decoding; hasError() says nothing useful before that.
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    if (marked)
        throw Exception(QStringLiteral("%1 tiene bytes que no son de la codificación que declara").arg(path));
    // Qt may lack this code page, depending on how it was built. Latin-1 agrees with it except for
    // the bytes 0x80 to 0x9F.
    QStringDecoder windows("windows-1252");
    if (!windows.isValid())
        windows = QStringDecoder(QStringConverter::Latin1);
    if (note)
        *note = QStringLiteral("%1 no está en UTF-8: se lee como Windows-1252, la codificación en que las "
                               "hojas de cálculo guardan el CSV simple")
                    .arg(path);
    return windows(bytes);
}

QString CsvRecord(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields) {
        const bool needsQuotes =
            field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r');
        // replace() changes the string in place, hence the copy. The field 5" x 3 is written as
        // "5"" x 3".
        quoted.append(needsQuotes ? u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"'
                                  : field);
    }
    return quoted.join(u',') + QStringLiteral("\r\n");
}
