#pragma once

#include <QString>
#include <cstdint>

// OLE string (BSTR) as the Windows ABI lays it out: a 32-bit byte count, then the UTF-16 characters,
// then a NUL; the pointer addresses the first character. A null BSTR is the empty string. The block comes
// from malloc, so a host in any language can free one by its layout.
using BSTR = char16_t *;

// Copies up to the NUL; a null text gives a null BSTR. Null when memory runs out, as on Windows.
BSTR ZmSysAllocString(const char16_t *text);
// Copies length characters, NULs included; a null text gives length zero characters.
BSTR ZmSysAllocStringLen(const char16_t *text, uint32_t length);
void ZmSysFreeString(BSTR text);
// Characters, from the byte count before them.
uint32_t ZmSysStringLen(BSTR text);

// Texts that cross the module boundary are read with a limit, so a missing NUL or a forged byte count
// cannot make the module read or allocate without bound. Over the limit: EConvertError.
QString ZmFromWide(const char16_t *text, qsizetype maxLength);
QString ZmFromBSTR(BSTR text, qsizetype maxLength);

// A new BSTR that the receiver frees; throws std::bad_alloc instead of handing out a null (empty) one.
BSTR ZmToBSTR(const QString &text);
// NUL-terminated, valid while text lives unchanged.
inline const char16_t *ZmToWide(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}
