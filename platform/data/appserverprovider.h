#pragma once

#include "platform/data/datapacket.h"
#include "platform/data/params.h"

#include <QString>

// The application server as a client dataset sees it: answers the records of a named provider for
// the given parameters and command text (which the provider may ignore). Failures raise Exception.
class IAppServerProvider
{
public:
    virtual ~IAppServerProvider() = default;
    virtual TDataPacket GetRecords(const QString &providerName, const TParams &params,
                                   const QString &commandText) = 0;
};
