#include "library/testing/gnlibredb.h"

class CasosGnLibre : public FixtureGnLibre
{
protected:
    ParametrosBD Base() override
    {
        return {QStringLiteral("SQLite"), {}, 0, dir.filePath(QStringLiteral("gnlibre.db")), {}, {}};
    }
};

#include "library/testing/casos_rmt.inc"
