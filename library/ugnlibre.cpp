#include "ugnlibre.h"

// Made here rather than beside their declarations, so that the order stays the one below whatever the
// header's: the queries take the connection, which comes first.
TDtmGnLibre::TDtmGnLibre(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
    DBGnLibre = CrearDBGnLibre();
    CdsRptErrores = CrearCdsRptErrores();
    QryGnDloge = CrearQryGnDloge();
    CdsRptErrorAux = CrearCdsRptErrorAux();
    QryPais = CrearQryPais();
    QryDpto = CrearQryDpto();
    QryMpio = CrearQryMpio();
    QryLoca = CrearQryLoca();
    QryProgr = CrearSQuery(QStringLiteral("QryProgr"), SqlVerificarPrograma());
    QryConteo = CrearSQuery(QStringLiteral("QryConteo"), SqlContarLog());
    QryUpdLog = CrearSQuery(QStringLiteral("QryUpdLog"), SqlActualizarLogInicial());
    QryInsLog = CrearSQuery(QStringLiteral("QryInsLog"), {});
    QryCacheLog = CrearQryCacheLog();
    QryAplicarCache = CrearQryAplicarCache();
}

TDtmGnLibre::~TDtmGnLibre() = default;
