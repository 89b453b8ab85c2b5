#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>

// What the kernel tells of a running process: its memory and the processor time it used.
namespace procstatus {

// A sanitizer's allocator holds freed memory back on purpose: there RSS tells nothing of a program's own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool PlainAllocator = false;
#else
inline constexpr bool PlainAllocator = true;
#endif

inline QByteArray Read(qint64 pid, const char *entry)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A "Name:   123 kB" line of /proc/<pid>/status, in KiB; -1 when missing.
inline qint64 StatusKiB(qint64 pid, const char *name)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(Read(pid, "status")));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

inline qint64 ResidentKiB(qint64 pid)
{
    return StatusKiB(pid, "VmRSS");
}

// The most resident memory since the last ResetPeak.
inline qint64 PeakResidentKiB(qint64 pid)
{
    return StatusKiB(pid, "VmHWM");
}

inline bool ResetPeak(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// User and system time in clock ticks (fields 14 and 15 of /proc/<pid>/stat; the name before them
// is in parentheses and may hold blanks).
inline qint64 CpuTicks(qint64 pid)
{
    const QByteArray stat = Read(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

} // namespace procstatus
