#include "host/opciones.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace {

struct TOpcion
{
    const char *Nombre, *Valor, *Descripcion;
};

// Value options first, switches (no value) after.
constexpr TOpcion kOpciones[] = {
    {"server", "HOST:PUERTO", "servidor de aplicaciones"},
    {"user", "USUARIO", "usuario"},
    {"company", "N", "empresa"},
    {"alias", "ALIAS", "alias de la conexión (VELTRA si falta)"},
    {"params", "TEXTO", "parámetros del host para el módulo"},
    {"module", "ARCHIVO", "el módulo; si falta, $ZM_MODULE o libDEzAravu.so junto a zmenu"},
    {"screenshot", "ARCHIVO", "con --selftest: guarda una imagen de la ventana con el módulo"},
    {"password-stdin", nullptr, "leer la clave de la primera línea de la entrada estándar"},
    {"selftest", nullptr,
     "sin ventana visible: carga el módulo, comprueba su ventana, lo descarga, lo carga de nuevo y sale"},
    {"help", nullptr, "muestra esta ayuda"},
};

QString Nombre(const TOpcion &opcion)
{
    return QString::fromLatin1(opcion.Nombre);
}

void Exigir(const TOpcionesZmenu &opciones)
{
    const struct
    {
        const QString &valor;
        const char *opcion;
    } exigidas[] = {{opciones.Sesion.Servidor, "--server"},
                    {opciones.Sesion.Usuario, "--user"},
                    {opciones.Sesion.Empresa, "--company"}};
    for (const auto &exigida : exigidas)
        if (exigida.valor.isEmpty())
            throw EOpcionInvalida(QStringLiteral("--selftest necesita %1").arg(exigida.opcion).toStdString());
    if (!opciones.PasswordDada)
        throw EOpcionInvalida("--selftest necesita la clave por --password-stdin");
}

} // namespace

QString AyudaZmenu()
{
    QString ayuda = QStringLiteral(
        "Uso: zmenu [--server HOST:PUERTO] [--user USUARIO] [--password-stdin] [--company N] ...\n\n"
        "El menú de la suite: ingresa con un usuario, carga el módulo DEzAravu y muestra su ventana.\n"
        "Lo que falte para ingresar se pide en la ventana de ingreso.\n\n");
    for (const TOpcion &opcion : kOpciones) {
        QString izquierda = QStringLiteral("  --") + Nombre(opcion);
        if (opcion.Valor)
            izquierda += u' ' + QString::fromLatin1(opcion.Valor);
        ayuda += izquierda.leftJustified(28) + u' ' + QString::fromUtf8(opcion.Descripcion) + u'\n';
    }
    ayuda += QStringLiteral("\nSalida: 0 bien, 1 la comprobación de --selftest falló, 3 no se pudo ingresar "
                            "(opciones, módulo, servidor o usuario).\n");
    return ayuda;
}

TOpcionesZmenu LeerOpciones(const QStringList &pArgumentos, QTextStream &pEntrada)
{
    QCommandLineParser lector;
    for (const TOpcion &opcion : kOpciones)
        lector.addOption(
            opcion.Valor ? QCommandLineOption(Nombre(opcion), QString(), QString::fromLatin1(opcion.Valor))
                         : QCommandLineOption(Nombre(opcion)));
    if (!lector.parse(QStringList{QStringLiteral("zmenu")} + pArgumentos))
        throw EOpcionInvalida(lector.errorText().toStdString());
    if (!lector.positionalArguments().isEmpty())
        throw EOpcionInvalida(QStringLiteral("argumento de más: \"%1\"")
                                  .arg(lector.positionalArguments().constFirst())
                                  .toStdString());

    TOpcionesZmenu opciones;
    if (lector.isSet(QStringLiteral("help"))) {
        opciones.Modo = TModoZmenu::Ayuda;
        return opciones;
    }
    opciones.Sesion.Servidor = lector.value(QStringLiteral("server"));
    opciones.Sesion.Usuario = lector.value(QStringLiteral("user"));
    opciones.Sesion.Empresa = lector.value(QStringLiteral("company"));
    if (lector.isSet(QStringLiteral("alias")))
        opciones.Sesion.Alias = lector.value(QStringLiteral("alias"));
    opciones.Sesion.ParametrosHost = lector.value(QStringLiteral("params"));
    opciones.RutaModulo = lector.value(QStringLiteral("module"));
    opciones.Captura = lector.value(QStringLiteral("screenshot"));
    if (lector.isSet(QStringLiteral("password-stdin"))) {
        opciones.Sesion.Password = pEntrada.readLine();
        opciones.PasswordDada = true;
    }
    if (lector.isSet(QStringLiteral("selftest"))) {
        opciones.Modo = TModoZmenu::Prueba;
        Exigir(opciones);
    } else if (!opciones.Captura.isEmpty()) {
        throw EOpcionInvalida("--screenshot va con --selftest");
    }
    return opciones;
}
