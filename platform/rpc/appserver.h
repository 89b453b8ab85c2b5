#pragma once

#include "platform/rtl/variant.h"

#include <QList>
#include <QString>

// The late-bound methods of an application server, as callers that only call them by name see
// it. A connection component of the client framework can implement it; TRpcAppServer
// (rpcappserver.h) adapts a connected client.
class IAppServer
{
public:
    virtual ~IAppServer() = default;
    // args are by reference: they come back as the server left them.
    virtual Variant Call(const QString &name, QList<Variant> &args) = 0;
};
