#pragma once

#include <QString>

namespace rtl {

// A new GUID in the registry form: braces, upper-case hexadecimal, 38 characters
// ("{3F1C7A52-5B0D-4E26-8A91-C27E4D0B6A13}").
QString CreateGUIDString();

// True for the registry form; hexadecimal digits may be of either case.
bool IsGUIDString(const QString &text);

} // namespace rtl
