#pragma once

#include "zadmin/admindatabase.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDate>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// One option of a command and whether the command runs without it.
struct TCommandOption
{
    QCommandLineOption Option;
    bool Optional = false;
};

// A zadmin command: one or two words ("init", "user add"), its positional arguments, a summary for
// its help, its options and what it runs.
struct TCommand
{
    QString Name;
    QStringList Positionals;
    QString Summary;
    QList<TCommandOption> Options;
    // Runs the command and returns the line that reports what it did.
    std::function<QString(const QCommandLineParser &, const QStringList &, const TAdminDatabase &)> Run;
};

// Runs the command line (arguments without the program name) against the commands: the global
// options --db, --settings, --help and --version, the command's words, its options and positionals.
// Returns the exit status: 0 done, 1 a fault in the data or the database, 2 a command line that
// cannot run. The result goes to standard output, faults to standard error.
int RunCommandLine(const QList<TCommand> &commands, const QStringList &arguments);

// Writes to standard output or error at once, in the terminal's encoding.
void Print(FILE *stream, const QString &text);

// The integer value of an option within [min, max]; EUsageError when missing without a fallback,
// not a number or out of range.
qint64 IntegerOption(const QCommandLineParser &parser, const QString &name, qint64 min, qint64 max,
                     std::optional<qint64> fallback = std::nullopt);
// The date value of an option (YYYY-MM-DD); EUsageError when missing or malformed.
QDate DateOption(const QCommandLineParser &parser, const QString &name);
