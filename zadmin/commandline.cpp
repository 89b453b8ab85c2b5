/*
 * Turns the argument list into one command's run and an exit status. The line is parsed twice:
 * first for the global options, up to the first positional word, then, once the command is found,
 * for what follows its name. The database options of both passes are merged before the command
 * runs. Faults travel as exceptions up to RunCommandLine, which turns them into a message and a
 * status. Help texts come from the same command table that the second pass parses by, so a new
 * option shows up in both.
 */
#include "commandline.h"

#include "zadmin/adminerrors.h"

#include <QRegularExpression>
#include <cstdio>

namespace {

const QCommandLineOption DbOption(QStringLiteral("db"), QStringLiteral("la base de datos SQLite"),
                                  QStringLiteral("ARCHIVO"));
const QCommandLineOption
    SettingsOption(QStringLiteral("settings"),
                   QStringLiteral("configuración con la sección [BaseDatos] (PostgreSQL)"),
                   QStringLiteral("ARCHIVO"));
const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("esta ayuda"));
const QCommandLineOption VersionOption(QStringLiteral("version"),
                                       QStringLiteral("el nombre y la versión del programa"));
const QString ExitCodes = QStringLiteral(
    "\nSalida: 0 hecho, 1 un error en los datos o en la base de datos, 2 una línea de órdenes que no "
    "vale.\n");

QString OptionLine(const QCommandLineOption &option)
{
    // One-letter names get one dash and longer ones two, as in "-h, --help".
    QString names;
    for (const QString &name : option.names())
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) +
                 (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    if (!option.valueName().isEmpty())
        names += u' ' + option.valueName();
    // The negative width pads on the right, so descriptions line up: "-h, --help" has 10
    // characters and gets 16 spaces. Names longer than 26 are not cut; they push their description
    // along.
    return QStringLiteral("  %1 %2\n").arg(names, -26).arg(option.description());
}

QString CommandSynopsis(const TCommand &command)
{
    QString usage = command.Name;
    for (const QString &positional : command.Positionals)
        usage += u' ' + positional;
    for (const TCommandOption &option : command.Options) {
        // Only the first name of an option is shown. A required one reads "--x VALOR", an optional
        // one "[--x VALOR]".
        QString text = QStringLiteral("--") + option.Option.names().constFirst() +
                       (option.Option.valueName().isEmpty() ? QString() : u' ' + option.Option.valueName());
        usage += u' ' + (option.Optional ? u'[' + text + u']' : text);
    }
    return usage;
}

QString CommandUsage(const TCommand &command)
{
    return QStringLiteral("zadmin (--db ARCHIVO | --settings ARCHIVO) ") + CommandSynopsis(command);
}

QList<QCommandLineOption> ParserOptions(const TCommand &command)
{
    QList<QCommandLineOption> options;
    for (const TCommandOption &option : command.Options)
        options.append(option.Option);
    // --version is not in this list, so after a command it is refused as unknown unless the
    // command declares it.
    return options + QList{DbOption, SettingsOption, HelpOption};
}

QString CommandHelp(const TCommand &command)
{
    QString help = QStringLiteral("Uso: ") + CommandUsage(command) + QStringLiteral("\n\n") +
                   command.Summary + QStringLiteral("\n\nOpciones:\n");
    for (const QCommandLineOption &option : ParserOptions(command))
        help += OptionLine(option);
    return help + ExitCodes;
}

QString GeneralHelp(const QList<TCommand> &commands)
{
    QString help = QStringLiteral("Uso: zadmin (--db ARCHIVO | --settings ARCHIVO) ORDEN ...\n\n"
                                  "Administra la base de datos de zappserver.\n\nÓrdenes:\n");
    for (const TCommand &command : commands)
        help += QStringLiteral("  %1\n").arg(CommandSynopsis(command));
    help += QStringLiteral("\nOpciones:\n") + OptionLine(DbOption) + OptionLine(SettingsOption) +
            OptionLine(HelpOption) + OptionLine(VersionOption) +
            QStringLiteral("\nzadmin ORDEN --help explica cada orden.\n") + ExitCodes;
    return help;
}

// The command the positional words name and the arguments that follow them.
const TCommand &FindCommand(const QList<TCommand> &commands, const QStringList &words, QStringList &rest)
{
    for (const TCommand &command : commands) {
        const QStringList name = command.Name.split(u' ');
        // Whole words are compared: "user add" matches the words user, add, ana and leaves ana in
        // rest. The word "user" alone does not match it, as mid then returns a shorter list. The
        // first match wins, so a one-word command that begins a two-word one must stand after it
        // in the list.
        if (words.mid(0, name.size()) == name) {
            rest = words.mid(name.size());
            return command;
        }
    }
    throw EUsageError(QStringLiteral("orden desconocida \"%1\"").arg(words.join(u' ')));
}

// The parser's own texts are English: the two it gives here, said in Spanish.
QString ParseError(const QCommandLineParser &parser)
{
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("opción desconocida: --%1")
            .arg(parser.unknownOptionNames().join(QStringLiteral(", --")));
    // Tied to the English wording of Qt's message; if that differs, the parser's own text is shown
    // unchanged below.
    static const QRegularExpression missingValue(QStringLiteral("^Missing value after '(.*)'\\.$"));
    const QRegularExpressionMatch missing = missingValue.match(parser.errorText());
    if (missing.hasMatch())
        return QStringLiteral("falta el valor de %1").arg(missing.captured(1));
    return parser.errorText();
}

void Parse(QCommandLineParser &parser, const QStringList &arguments)
{
    // The parser takes the first element for the program's name and skips it, hence the word put
    // in front. parse() reports failure by its result, where process() would end the program
    // itself and bypass the exit statuses here.
    if (!parser.parse(QStringList{QStringLiteral("zadmin")} + arguments))
        throw EUsageError(ParseError(parser));
}

// Global options come before the command; they are accepted after it too.
TAdminDatabase Database(const QCommandLineParser &global, const QCommandLineParser &command)
{
    TAdminDatabase where;
    // The command's parser is read second, so a --db after the command replaces one given before
    // it.
    for (const QCommandLineParser *parser : {&global, &command}) {
        if (parser->isSet(DbOption))
            where.SqliteFile = parser->value(DbOption);
        if (parser->isSet(SettingsOption))
            where.SettingsFile = parser->value(SettingsOption);
    }
    // True when both are empty or both are filled. "--db a.db" before the command and "--settings
    // b.ini" after it are therefore refused together, and an empty value counts as not given.
    if (where.SqliteFile.isEmpty() == where.SettingsFile.isEmpty())
        throw EUsageError(QStringLiteral("hace falta --db ARCHIVO o --settings ARCHIVO, uno de los dos"));
    return where;
}

int Run(const QList<TCommand> &commands, const QStringList &arguments)
{
    QCommandLineParser global;
    // Without this mode the first pass would go on into the command's options and refuse them as
    // unknown. In "--db a.db user add --x 1" it reads --db and keeps the words from "user" on,
    // dashes included, as positionals.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOptions({DbOption, SettingsOption, HelpOption, VersionOption});
    Parse(global, arguments);
    // Looked at before the command, so --version works alone and wins over --help.
    if (global.isSet(VersionOption)) {
        Print(stdout, QStringLiteral("zadmin %1\n").arg(QStringLiteral(ZM_VERSION)));
        return 0;
    }
    if (global.positionalArguments().isEmpty()) {
        if (!global.isSet(HelpOption))
            throw EUsageError(QStringLiteral("falta la orden"));
        Print(stdout, GeneralHelp(commands));
        return 0;
    }
    QStringList rest;
    const TCommand &command = FindCommand(commands, global.positionalArguments(), rest);
    QCommandLineParser parser;
    parser.addOptions(ParserOptions(command));
    Parse(parser, rest);
    // Help comes before the count of positionals and the choice of database, so it needs neither.
    // Unknown options have already raised in Parse.
    if (global.isSet(HelpOption) || parser.isSet(HelpOption)) {
        Print(stdout, CommandHelp(command));
        return 0;
    }
    // The count must match exactly: an extra word is refused just as a missing one is.
    if (parser.positionalArguments().size() != command.Positionals.size())
        throw EUsageError(QStringLiteral("%1 espera: %2").arg(command.Name, CommandUsage(command)));
    // Database is evaluated as an argument of Run, so a missing or doubled database choice raises
    // before the command starts.
    Print(stdout, command.Run(parser, parser.positionalArguments(), Database(global, parser)) + u'\n');
    return 0;
}

} // namespace

void Print(FILE *stream, const QString &text)
{
    // The temporary byte array lives until the end of this statement, long enough for fputs to
    // read it.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

qint64 IntegerOption(const QCommandLineParser &parser, const QString &name, qint64 min, qint64 max,
                     std::optional<qint64> fallback)
{
    // The fallback is returned as it is, without a check against min and max.
    if (!parser.isSet(name)) {
        if (fallback)
            return *fallback;
        throw EUsageError(QStringLiteral("falta --%1").arg(name));
    }
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    // Both bounds are allowed: 1 to 12 takes 1 and 12 and refuses 0 and 13. A number too long for
    // 64 bits clears ok and gets the same message. The user's text is filled in last, so a "%2"
    // inside it is not taken for a marker.
    if (!ok || value < min || value > max)
        throw EUsageError(QStringLiteral("--%1 espera un entero de %2 a %3, no \"%4\"")
                              .arg(name)
                              .arg(min)
                              .arg(max)
                              .arg(parser.value(name)));
    return value;
}

QDate DateOption(const QCommandLineParser &parser, const QString &name)
{
    if (!parser.isSet(name))
        throw EUsageError(QStringLiteral("falta --%1").arg(name));
    const QDate date = QDate::fromString(parser.value(name), QStringLiteral("yyyy-MM-dd"));
    // The length test holds the text to ten characters, as in 2024-03-05, whatever looser form the
    // date parser might accept.
    if (!date.isValid() || parser.value(name).size() != 10)
        throw EUsageError(
            QStringLiteral("--%1 espera una fecha AAAA-MM-DD, no \"%2\"").arg(name, parser.value(name)));
    return date;
}

int RunCommandLine(const QList<TCommand> &commands, const QStringList &arguments)
{
    // EUsageError derives from Exception, so its handler must stand first; after the general one
    // it would never be reached and a usage fault would end with status 1.
    try {
        return Run(commands, arguments);
    } catch (const EUsageError &error) {
        Print(stderr, QStringLiteral("zadmin: %1\nzadmin --help muestra el uso.\n").arg(error.Message));
        return 2;
    } catch (const Exception &error) {
        Print(stderr, QStringLiteral("zadmin: %1\n").arg(error.Message));
        return 1;
    } catch (const std::exception &error) {
        Print(stderr, QStringLiteral("zadmin: %1\n").arg(QString::fromUtf8(error.what())));
        return 1;
    }
}
