#include "zadmin.h"

#include "zadmin/adminerrors.h"
#include "zadmin/commandline.h"
#include "zadmin/csvvalues.h"
#include "zadmin/demodata.h"
#include "zadmin/hoursdelete.h"
#include "zadmin/payrollexport.h"
#include "zadmin/tableimport.h"
#include "zadmin/users.h"

#include <QTextStream>

namespace {

qint16 CompanyOption(const QCommandLineParser &parser, const QString &name = QStringLiteral("company"))
{
    return qint16(IntegerOption(parser, name, -32768, 32767));
}

QList<qint16> CompanyValues(const QCommandLineParser &parser, const QString &name)
{
    QList<qint16> companies;
    for (const QString &text : parser.values(name)) {
        bool ok = false;
        const int company = text.toInt(&ok);
        if (!ok || company < -32768 || company > 32767)
            throw EUsageError(QStringLiteral("--%1 espera un código de empresa, no \"%2\"").arg(name, text));
        companies.append(qint16(company));
    }
    return companies;
}

// The password is the first line of standard input, so that it shows neither in the process list
// nor in the shell's history.
QString PasswordFromStdin(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("password-stdin")))
        throw EUsageError(
            QStringLiteral("la clave se da solo por la entrada estándar: falta --password-stdin"));
    QTextStream in(stdin);
    return in.readLine();
}

TCommandOption Value(const QString &name, const QString &description, const QString &value,
                     bool optional = false)
{
    return {QCommandLineOption(name, description, value), optional};
}

TCommandOption Switch(const QString &name, const QString &description, bool optional = true)
{
    return {QCommandLineOption(name, description), optional};
}

const TCommandOption PasswordStdin =
    Switch(QStringLiteral("password-stdin"), QStringLiteral("leer la clave de la entrada estándar"), false);

QString RunInit(const QCommandLineParser &, const QStringList &, const TAdminDatabase &where)
{
    OpenAdminDatabase(where, true);
    return QStringLiteral("init: el esquema de la base de datos está al día");
}

QString RunUserAdd(const QCommandLineParser &parser, const QStringList &arguments,
                   const TAdminDatabase &where)
{
    TNewUser user;
    user.Login = arguments[0];
    user.Company = CompanyOption(parser);
    if (parser.isSet(QStringLiteral("type")))
        user.Type = parser.value(QStringLiteral("type"));
    user.Name = parser.value(QStringLiteral("name"));
    user.Password = PasswordFromStdin(parser);
    AddUser(*OpenAdminDatabase(where, false), user);
    return QStringLiteral("user add: usuario %1 agregado a la empresa %2").arg(user.Login).arg(user.Company);
}

QString RunUserList(const QCommandLineParser &, const QStringList &, const TAdminDatabase &where)
{
    const QList<TUserEntry> users = ListUsers(*OpenAdminDatabase(where, false));
    QString list = QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(QStringLiteral("USUARIO"), -8)
                       .arg(QStringLiteral("TIPO"), -4)
                       .arg(QStringLiteral("ESTADO"), -11)
                       .arg(QStringLiteral("EMPRESAS"), -12)
                       .arg(QStringLiteral("NOMBRE"));
    for (const TUserEntry &user : users) {
        QStringList companies;
        for (qint16 company : user.Companies)
            companies.append(QString::number(company));
        list += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(user.Login, -8)
                    .arg(user.Type, -4)
                    .arg(user.Active ? QStringLiteral("activo") : QStringLiteral("desactivado"), -11)
                    .arg(companies.isEmpty() ? QStringLiteral("-") : companies.join(u','), -12)
                    .arg(user.Name);
    }
    return list + QStringLiteral("user list: %1 usuarios").arg(users.size());
}

QString RunUserPasswd(const QCommandLineParser &parser, const QStringList &arguments,
                      const TAdminDatabase &where)
{
    const QString password = PasswordFromStdin(parser);
    SetUserPassword(*OpenAdminDatabase(where, false), arguments[0], password);
    return QStringLiteral("user passwd: clave nueva del usuario %1").arg(arguments[0]);
}

// `user enable USUARIO` or `user disable USUARIO`.
TCommand UserStateCommand(bool active, const QString &summary)
{
    const QString name = active ? QStringLiteral("enable") : QStringLiteral("disable");
    return {QStringLiteral("user ") + name,
            {QStringLiteral("USUARIO")},
            summary,
            {},
            [active, name](const QCommandLineParser &, const QStringList &arguments,
                           const TAdminDatabase &where) {
                const bool changed = SetUserActive(*OpenAdminDatabase(where, false), arguments[0], active);
                return QStringLiteral("user %1: el usuario %2 %3 %4")
                    .arg(name, arguments[0], changed ? QStringLiteral("queda") : QStringLiteral("ya estaba"),
                         active ? QStringLiteral("activo") : QStringLiteral("desactivado"));
            }};
}

QString RunUserCompanies(const QCommandLineParser &parser, const QStringList &arguments,
                         const TAdminDatabase &where)
{
    const QList<qint16> add = CompanyValues(parser, QStringLiteral("add"));
    const QList<qint16> remove = CompanyValues(parser, QStringLiteral("remove"));
    if (add.isEmpty() && remove.isEmpty())
        throw EUsageError(QStringLiteral("user companies espera --add N o --remove N"));
    ChangeUserCompanies(*OpenAdminDatabase(where, false), arguments[0], add, remove);
    QStringList done;
    for (qint16 company : add)
        done.append(QStringLiteral("+%1").arg(company));
    for (qint16 company : remove)
        done.append(QStringLiteral("-%1").arg(company));
    return QStringLiteral("user companies: empresas del usuario %1: %2").arg(arguments[0], done.join(u' '));
}

QString RunDemo(const QCommandLineParser &parser, const QStringList &, const TAdminDatabase &where)
{
    TDemoOptions options;
    options.Employees = int(IntegerOption(parser, QStringLiteral("employees"), 1, 1'000'000));
    options.From = DateOption(parser, QStringLiteral("from"));
    options.Days = int(IntegerOption(parser, QStringLiteral("days"), 1, 3660));
    options.Errors = int(IntegerOption(parser, QStringLiteral("errors"), 0, 100'000, options.Errors));
    options.Warnings = int(IntegerOption(parser, QStringLiteral("warnings"), 0, 100'000, options.Warnings));
    options.KeepOthersData = !parser.isSet(QStringLiteral("force"));
    const TDemoSummary summary = LoadDemo(*OpenAdminDatabase(where, false), options);
    return QStringLiteral(
               "demo: empresa 1, %1 empleados, %2 filas de horas del %3 al %4 (%5 con error, %6 con "
               "advertencia)")
        .arg(summary.Employees)
        .arg(summary.HoursRows)
        .arg(options.From.toString(Qt::ISODate), options.From.addDays(options.Days - 1).toString(Qt::ISODate))
        .arg(options.Errors)
        .arg(options.Warnings);
}

// An import command of one table: `name FILE.csv [--replace]`.
TCommand ImportCommand(const QString &name, const TImportTable &table, const QString &summary)
{
    const auto run = [name, &table](const QCommandLineParser &parser, const QStringList &arguments,
                                    const TAdminDatabase &where) {
        const bool replace = parser.isSet(QStringLiteral("replace"));
        const TImportSummary imported = ImportTable(
            *OpenAdminDatabase(where, false), table, arguments[0], replace, [](const QString &warning) {
                Print(stderr, QStringLiteral("zadmin: aviso: %1\n").arg(warning));
            });
        QString line =
            QStringLiteral("%1: %2 filas cargadas en %3").arg(name).arg(imported.Rows).arg(table.Table);
        if (replace)
            line += QStringLiteral(" (%1 reemplazadas)").arg(imported.Replaced);
        return line;
    };
    return {
        name,
        {QStringLiteral("ARCHIVO.csv")},
        summary +
            QStringLiteral(
                " El archivo lleva una fila de encabezado con los nombres de las columnas, separadas por "
                "comas o por punto y coma; números con punto o coma decimal; fechas AAAA-MM-DD o "
                "dd/mm/aaaa; UTF-8. Las columnas que la tabla no tiene se ignoran con un aviso. Se "
                "revisa todo el archivo y se informan todos los errores; se cargan todas las filas o "
                "ninguna."),
        {Switch(QStringLiteral("replace"),
                QStringLiteral("reemplazar las filas cuya clave la tabla ya tiene (si falta, es un error)"))},
        run};
}

QString RunDeleteHours(const QCommandLineParser &parser, const QStringList &, const TAdminDatabase &where)
{
    const qint16 company = CompanyOption(parser);
    const QDate from = DateOption(parser, QStringLiteral("from"));
    const QDate to = DateOption(parser, QStringLiteral("to"));
    if (from > to)
        throw EUsageError(QStringLiteral("--from es posterior a --to"));
    std::optional<double> employee;
    if (parser.isSet(QStringLiteral("employee"))) {
        try {
            employee = ParseCsvValue(parser.value(QStringLiteral("employee")), ftFloat, 0).AsDouble();
        } catch (const Exception &) {
            throw EUsageError(QStringLiteral("--employee espera un código de empleado, no \"%1\"")
                                  .arg(parser.value(QStringLiteral("employee"))));
        }
    }
    const qint64 rows = DeleteHours(*OpenAdminDatabase(where, false), company, from, to, employee);
    QString line = QStringLiteral("delete-hours: %1 filas borradas de NM_ACUMU (empresa %2, del %3 al %4")
                       .arg(rows)
                       .arg(company)
                       .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    if (employee)
        line += QStringLiteral(", empleado %1").arg(parser.value(QStringLiteral("employee")));
    return line + u')';
}

QString RunExportPayroll(const QCommandLineParser &parser, const QStringList &arguments,
                         const TAdminDatabase &where)
{
    const qint16 company = CompanyOption(parser);
    const QDate from = DateOption(parser, QStringLiteral("from"));
    const QDate to = DateOption(parser, QStringLiteral("to"));
    if (from > to)
        throw EUsageError(QStringLiteral("--from es posterior a --to"));
    const QString format = parser.value(QStringLiteral("format")).toLower();
    if (!format.isEmpty() && format != u"csv" && format != u"xlsx")
        throw EUsageError(QStringLiteral("--format espera csv o xlsx, no \"%1\"").arg(format));
    const qint64 rows = ExportPayroll(*OpenAdminDatabase(where, false), company, from, to, arguments[0],
                                      format == u"xlsx" ? TExportFormat::Xlsx : TExportFormat::Csv);
    return QStringLiteral("export-payroll: %1 filas escritas en %2").arg(rows).arg(arguments[0]);
}

QList<TCommand> Commands()
{
    const QString login = QStringLiteral("USUARIO");
    const TCommandOption company =
        Value(QStringLiteral("company"), QStringLiteral("la empresa"), QStringLiteral("N"));
    const TCommandOption from =
        Value(QStringLiteral("from"), QStringLiteral("primer día"), QStringLiteral("AAAA-MM-DD"));
    const TCommandOption to =
        Value(QStringLiteral("to"), QStringLiteral("último día"), QStringLiteral("AAAA-MM-DD"));
    return {
        {QStringLiteral("init"),
         {},
         QStringLiteral("Crea la base de datos o pone su esquema al día."),
         {},
         RunInit},
        {QStringLiteral("user add"),
         {login},
         QStringLiteral("Agrega un usuario activo de una empresa. La clave es la primera línea de la entrada "
                        "estándar y se guarda solo como hash con sal."),
         {company, PasswordStdin,
          Value(QStringLiteral("type"), QStringLiteral("tipo de usuario (U si falta)"), QStringLiteral("T"),
                true),
          Value(QStringLiteral("name"), QStringLiteral("nombre del usuario"), QStringLiteral("NOMBRE"),
                true)},
         RunUserAdd},
        {QStringLiteral("user list"),
         {},
         QStringLiteral("Lista los usuarios: tipo, estado, empresas y nombre."),
         {},
         RunUserList},
        {QStringLiteral("user passwd"),
         {login},
         QStringLiteral("Da al usuario una clave nueva, la primera línea de la entrada estándar."),
         {PasswordStdin},
         RunUserPasswd},
        UserStateCommand(
            false, QStringLiteral("Desactiva al usuario: zappserver rechaza su ingreso como rechaza una "
                                  "clave equivocada.")),
        UserStateCommand(true, QStringLiteral("Vuelve a activar a un usuario desactivado.")),
        {QStringLiteral("user companies"),
         {login},
         QStringLiteral(
             "Da al usuario empresas (--add) o se las quita (--remove); cada opción puede repetirse. "
             "Un usuario no se queda sin empresas."),
         {Value(QStringLiteral("add"), QStringLiteral("empresa que se le da"), QStringLiteral("N"), true),
          Value(QStringLiteral("remove"), QStringLiteral("empresa que se le quita"), QStringLiteral("N"),
                true)},
         RunUserCompanies},
        {QStringLiteral("demo"),
         {},
         QStringLiteral(
             "Reemplaza los datos de demostración de la empresa 1: prototipos 10 (horas ordinarias) y "
             "11 (horas extras), empleados activos y sus horas diarias en NM_ACUMU. Si la empresa 1 tiene "
             "datos que no hizo demo, se niega salvo con --force."),
         {Value(QStringLiteral("employees"), QStringLiteral("empleados activos"), QStringLiteral("N")), from,
          Value(QStringLiteral("days"), QStringLiteral("días de horas"), QStringLiteral("D")),
          Value(QStringLiteral("errors"), QStringLiteral("filas con error para el proceso (3)"),
                QStringLiteral("N"), true),
          Value(QStringLiteral("warnings"), QStringLiteral("filas con advertencia para el proceso (5)"),
                QStringLiteral("N"), true),
          Switch(QStringLiteral("force"), QStringLiteral("reemplazar también los datos que demo no hizo"))},
         RunDemo},
        ImportCommand(
            QStringLiteral("import-companies"), CompaniesTable(),
            QStringLiteral("Carga empresas en GN_EMPRE: COD_EMPR y NOM_EMPR; NIT_EMPR y PAI_EMPR si se "
                           "quiere.")),
        ImportCommand(
            QStringLiteral("import-employees"), EmployeesTable(),
            QStringLiteral("Carga empleados en BI_EMPLE: COD_EMPR, COD_EMPL y EST_EMPL (A activo, I "
                           "inactivo); APE_EMPL, NOM_EMPL y REL_EMPL si se quiere. La empresa debe "
                           "existir.")),
        ImportCommand(
            QStringLiteral("import-prototypes"), PrototypesTable(),
            QStringLiteral("Carga prototipos de pago en NM_TPROT: COD_EMPR, COD_PROT, NOM_PROT y TIP_PROT "
                           "(P: los que ofrece el proceso de horas).")),
        ImportCommand(
            QStringLiteral("import-concepts"), ConceptsTable(),
            QStringLiteral("Carga los conceptos de cada prototipo en NM_PROTO: COD_EMPR, COD_PROT y "
                           "COD_CONC. El prototipo debe existir.")),
        ImportCommand(QStringLiteral("import-concept-names"), ConceptNamesTable(),
                      QStringLiteral("Carga los nombres de los conceptos en NM_CONCE: COD_EMPR, COD_CONC y "
                                     "NOM_CONC; export-payroll los muestra.")),
        ImportCommand(
            QStringLiteral("import-hours"), HoursTable(),
            QStringLiteral("Carga horas en NM_ACUMU: COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, "
                           "CAN_ACUM, FEC_INIC y FEC_FINA. La empresa debe existir; un empleado que "
                           "BI_EMPLE no tiene da un aviso.")),
        {QStringLiteral("delete-hours"),
         {},
         QStringLiteral(
             "Borra de NM_ACUMU las horas de la empresa cuya fecha de acumulación cae entre --from y "
             "--to, de un solo empleado con --employee, y dice cuántas filas."),
         {company, from, to,
          Value(QStringLiteral("employee"), QStringLiteral("solo las de este empleado"), QStringLiteral("E"),
                true)},
         RunDeleteHours},
        {QStringLiteral("export-payroll"),
         {QStringLiteral("ARCHIVO")},
         QStringLiteral(
             "Escribe las horas cargadas en nómina (NM_NOVHO) de la empresa cuyo período de acumulación cae "
             "entre --from y --to, con los nombres del empleado, del concepto y del prototipo. En CSV, "
             "import-hours lo vuelve a leer; en xlsx es una hoja de cálculo."),
         {company, from, to,
          Value(QStringLiteral("format"), QStringLiteral("csv (si falta) o xlsx"), QStringLiteral("FORMATO"),
                true)},
         RunExportPayroll},
    };
}

} // namespace

int RunZadmin(const QStringList &arguments)
{
    return RunCommandLine(Commands(), arguments);
}
