#pragma once

#include "platform/rpc/appserver.h"
#include "platform/rpc/rpcclient.h"

// An authenticated TRpcClient as the application server's late-bound methods.
class TRpcAppServer : public IAppServer
{
public:
    explicit TRpcAppServer(TRpcClient &client) : m_client(client) {}
    Variant Call(const QString &name, QList<Variant> &args) override { return m_client.Call(name, args); }

private:
    TRpcClient &m_client;
};
