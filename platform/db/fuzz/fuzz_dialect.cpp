// Dialect resolution on arbitrary text: it either answers or raises EDialectError, never anything
// else, and what it keeps is never longer than what it was given.
#include "platform/db/dialect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the dialect, the rest is the statement.
    static const char *const dialects[] = {"MSSQL", "ORA", "SQLite", "PG"};
    const QString dialect = QString::fromLatin1(dialects[data[0] % 4]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        const QString resolved = ResolveDialect(text, dialect);
        if (resolved.size() > text.size())
            std::abort();
    } catch (const EDialectError &) {
    }
    return 0;
}
