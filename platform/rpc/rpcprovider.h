#pragma once

#include "platform/data/appserverprovider.h"
#include "platform/rpc/rpcclient.h"

// Lets a TClientDataSet open a provider of the application server over an authenticated client.
class TRpcProvider : public IAppServerProvider
{
public:
    explicit TRpcProvider(TRpcClient &client) : m_client(client) {}

    TDataPacket GetRecords(const QString &providerName, const TParams &params,
                           const QString &commandText) override
    {
        return m_client.OpenProvider(providerName, params, commandText);
    }

private:
    TRpcClient &m_client;
};
