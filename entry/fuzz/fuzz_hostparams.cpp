#include "entry/parametroshost.h"
#include "framework/session.h"
#include "platform/rtl/exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool EmpiezaConAnd(const QString &text)
{
    return text.startsWith(u"AND", Qt::CaseInsensitive);
}

bool Recortado(const QString &text)
{
    return text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32);
}

} // namespace

// Any text must split without a crash; the results must keep the parser's promises: the list holds
// trimmed entries without a clause, and the string keeps a clause or nothing. Over the limit it is
// refused and nothing changes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString parametros = input;
    try {
        SepararParametros(parametros);
    } catch (const Exception &) {
        if (input.size() <= kMaxParametrosHost || parametros != input)
            std::abort();
        return 0;
    }
    if (!parametros.isEmpty() && !EmpiezaConAnd(parametros))
        std::abort();
    for (const QString &parametro : gSlParams)
        if (EmpiezaConAnd(parametro) || !Recortado(parametro) || parametro.contains(u'"'))
            std::abort();
    return 0;
}
