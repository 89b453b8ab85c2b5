// The session globals: an unload leaves nothing of the session behind.

#include "framework/session.h"
#include "platform/ui/testing/guitestmain.h"

namespace {

TEST(Session, LimpiarSesionForgetsEveryValueOfTheSession)
{
    struct TCase
    {
        const char *Name;
        QString *Value;
    };
    // Name and address pairs let one loop fill and another check these strings, and a failure
    // names the global that kept its value. A string global added to the session needs a row here,
    // or its survival would go unnoticed.
    const TCase cases[] = {
        {"gStParSrv", &gStParSrv},
        {"gStParUsu", &gStParUsu},
        {"gStParPas", &gStParPas},
        {"gStParEmp", &gStParEmp},
        {"gStParHpv", &gStParHpv},
        {"gStAliasCnx", &gStAliasCnx},
        {"gStProtocolo", &gStProtocolo},
        {"gStServerGUID", &gStServerGUID},
        {"gStServerName", &gStServerName},
        {"gStServerGUIDNet", &gStServerGUIDNet},
        {"gStServerNameNet", &gStServerNameNet},
        {"gStPublicKeyToken", &gStPublicKeyToken},
        {"gStVersionCliente", &gStVersionCliente},
        {"gStFechaCliente", &gStFechaCliente},
        {"gStNombProg", &gStNombProg},
        {"gStCodiUsua", &gStCodiUsua},
        {"gStPassUsua", &gStPassUsua},
        {"gStTipoUsuario", &gStTipoUsuario},
        {"gStCodiEmpr", &gStCodiEmpr},
        {"gStDirIP", &gStDirIP},
    };
    // Every string in the table starts out non-empty; otherwise one that was empty from the
    // beginning would pass the check even if LimpiarSesion left it alone.
    for (const TCase &c : cases)
        *c.Value = QStringLiteral("valor de ") + QLatin1String(c.Name);
    gSlParams = {QStringLiteral("A"), QStringLiteral("B")};
    // Any number but 0 serves, since 0 is the value expected after the clearing.
    gInSessionID = 4711;

    LimpiarSesion();

    for (const TCase &c : cases)
        EXPECT_TRUE(c.Value->isEmpty()) << c.Name;
    EXPECT_TRUE(gSlParams.isEmpty());
    EXPECT_EQ(gInSessionID, 0);
}

} // namespace
