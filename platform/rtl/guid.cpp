/*
 * Creates brace-wrapped GUID text through QUuid and checks such text by its pattern alone, without
 * reading version or variant bits.
 */
#include "guid.h"

#include <QRegularExpression>
#include <QUuid>

namespace rtl {

QString CreateGUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

bool IsGUIDString(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return form.match(text).hasMatch();
}

} // namespace rtl
