/*
 * Opens, writes and closes a text file through one QFile, turning each reported open or write
 * failure into EInOutError. Rewrite and Append share open and differ only in the mode flag;
 * WriteLn and Close require an open file.
 */
#include "textfile.h"

#include "exception.h"

TTextFile::~TTextFile()
{
    m_file.close();
}

void TTextFile::open(const QString &path, QIODevice::OpenMode mode)
{
    // QFile refuses to open twice, so a file still open is closed before the switch.
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EInOutError(
            QStringLiteral("Cannot open \"%1\" for writing: %2").arg(path, m_file.errorString()));
}

void TTextFile::Rewrite(const QString &path)
{
    open(path, QIODevice::Truncate);
}

void TTextFile::Append(const QString &path)
{
    open(path, QIODevice::Append);
}

void TTextFile::WriteLn(const QString &text)
{
    if (!m_file.isOpen())
        throw EInOutError(
            QStringLiteral("Cannot write to \"%1\": the file is not open").arg(m_file.fileName()));
    const QByteArray line = text.toUtf8() + '\n';
    // A short write counts as failure too; both sides are UTF-8 bytes, not characters.
    if (m_file.write(line) != line.size())
        throw EInOutError(
            QStringLiteral("Cannot write to \"%1\": %2").arg(m_file.fileName(), m_file.errorString()));
}

void TTextFile::Close()
{
    if (!m_file.isOpen())
        throw EInOutError(QStringLiteral("Cannot close \"%1\": the file is not open").arg(m_file.fileName()));
    m_file.close();
}
