#pragma once

#include <QFile>
#include <QString>

// A text file written line by line, UTF-8, lines ended by "\n" (the Linux convention; the files
// are read on this system). Every write goes straight to the operating system, so a failure
// (cannot open, cannot write, disk full, write after close) raises EInOutError at the call that
// caused it, with the path and the system's reason.
class TTextFile
{
public:
    TTextFile() = default;
    TTextFile(const TTextFile &) = delete;
    TTextFile &operator=(const TTextFile &) = delete;
    ~TTextFile(); // closes without raising

    void Rewrite(const QString &path); // create or empty the file
    void Append(const QString &path);  // write at the end; a missing file is created
    void WriteLn(const QString &text);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }

private:
    void open(const QString &path, QIODevice::OpenMode mode);

    QFile m_file;
};
