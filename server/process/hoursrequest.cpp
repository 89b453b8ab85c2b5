#include "server/process/hoursrequest.h"

#include "platform/rtl/guid.h"

#include <cmath>
#include <limits>

namespace {

constexpr int ProcesarElements = 8;
constexpr int ProgresoElements = 6;

[[noreturn]] void refuse(const QString &text)
{
    throw EHoursRequestError(QStringLiteral("Solicitud inválida: ") + text);
}

void checkLayout(const Variant &request, int elements, const QString &operation)
{
    if (!rtl::VarIsArray(request) || rtl::VarArrayLowBound(request) != 0 ||
        rtl::VarArrayHighBound(request) != elements - 1)
        refuse(QStringLiteral("\"%1\" espera un arreglo de %2 elementos (0 a %3).")
                   .arg(operation)
                   .arg(elements)
                   .arg(elements - 1));
}

bool isInteger(const Variant &value)
{
    const VarType type = rtl::VarType(value);
    return type == varSmallint || type == varInteger || type == varInt64;
}

int64_t integerElement(const Variant &request, int index, const QString &what, int64_t min, int64_t max)
{
    const Variant &value = request[index];
    if (!isInteger(value) || value.AsInt64() < min || value.AsInt64() > max)
        refuse(QStringLiteral("el elemento %1 (%2) debe ser un número entero entre %3 y %4.")
                   .arg(index)
                   .arg(what)
                   .arg(min)
                   .arg(max));
    return value.AsInt64();
}

QString textElement(const Variant &request, int index, const QString &what)
{
    const Variant &value = request[index];
    if (rtl::VarType(value) != varString || value.AsString().trimmed().isEmpty())
        refuse(QStringLiteral("el elemento %1 (%2) debe ser un texto no vacío.").arg(index).arg(what));
    return value.AsString();
}

QString guidElement(const Variant &request, int index)
{
    const QString guid = textElement(request, index, QStringLiteral("identificador de la ejecución"));
    if (!rtl::IsGUIDString(guid))
        refuse(QStringLiteral("el elemento %1 (identificador de la ejecución) no es un GUID de la forma "
                              "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.")
                   .arg(index));
    return guid.toUpper();
}

TDateTime dateElement(const Variant &request, int index, const QString &what)
{
    const Variant &value = request[index];
    if (rtl::VarType(value) != varDate || !std::isfinite(value.AsDateTime()))
        refuse(QStringLiteral("el elemento %1 (%2) debe ser una fecha.").arg(index).arg(what));
    return std::floor(value.AsDateTime());
}

int16_t prototypeElement(const Variant &request, int index, const QString &what)
{
    if (rtl::VarIsNull(request[index]) || rtl::VarIsEmpty(request[index]))
        refuse(QStringLiteral("falta el %1 (elemento %2).").arg(what).arg(index));
    return int16_t(integerElement(request, index, what, std::numeric_limits<int16_t>::min(),
                                  std::numeric_limits<int16_t>::max()));
}

void checkOperation(const Variant &request, const QString &operation)
{
    if (rtl::VarType(request[0]) != varString ||
        request[0].AsString().compare(operation, Qt::CaseInsensitive))
        refuse(QStringLiteral("el elemento 0 debe ser \"%1\".").arg(operation));
}

} // namespace

THoursRequest THoursRequest::Parse(const Variant &request)
{
    checkLayout(request, ProcesarElements, QStringLiteral("Procesar"));
    checkOperation(request, QStringLiteral("Procesar"));
    THoursRequest r;
    r.SessionId =
        int32_t(integerElement(request, 1, QStringLiteral("número de sesión"),
                               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    r.RunGuid = guidElement(request, 2);
    r.Statement = textElement(request, 3, QStringLiteral("consulta de horas"));
    r.FecInic = dateElement(request, 4, QStringLiteral("fecha inicial"));
    r.FecFina = dateElement(request, 5, QStringLiteral("fecha final"));
    if (r.FecInic > r.FecFina)
        refuse(QStringLiteral("la fecha inicial es posterior a la fecha final."));
    r.CodProH = prototypeElement(request, 6, QStringLiteral("prototipo de horas ordinarias"));
    r.CodProS = prototypeElement(request, 7, QStringLiteral("prototipo de horas extra"));
    return r;
}

TProgressRequest TProgressRequest::Parse(const Variant &request)
{
    checkLayout(request, ProgresoElements, QStringLiteral("Progreso"));
    checkOperation(request, QStringLiteral("Progreso"));
    TProgressRequest r;
    r.CodEmpr =
        int32_t(integerElement(request, 1, QStringLiteral("empresa"), std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max()));
    r.SessionId =
        int32_t(integerElement(request, 2, QStringLiteral("número de sesión"),
                               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    r.CodProg = textElement(request, 3, QStringLiteral("programa"));
    r.CodUsua = textElement(request, 4, QStringLiteral("usuario"));
    r.RunGuid = guidElement(request, 5);
    return r;
}
