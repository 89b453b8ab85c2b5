#include "ugnlibre.h"

TDtmGnLibre::TDtmGnLibre(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
}

TDtmGnLibre::~TDtmGnLibre() = default;
