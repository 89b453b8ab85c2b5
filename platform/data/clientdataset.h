#pragma once

#include "platform/data/appserverprovider.h"
#include "platform/data/datapacket.h"
#include "platform/data/dataset.h"
#include "platform/data/params.h"

// The in-memory client dataset. Open() fetches its records from RemoteServer's provider
// ProviderName (with Params() and CommandText); without a provider it raises EDatabaseError
// "<name>: Missing data provider or data packet". CreateDataSet() builds an empty dataset from
// FieldDefs() (or from the persistent fields when no definitions are given); SetData() loads a
// packet. Closing drops the records. Data() answers the visible records as a packet.
class TClientDataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *parent = nullptr);

    void CreateDataSet();
    void EmptyDataSet(); // drops every record and the change log; stays open
    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }

    TDataPacket Data() const;
    void SetData(const TDataPacket &packet); // closes, then opens on the packet

    QString CommandText;
    QString ProviderName;
    IAppServerProvider *RemoteServer = nullptr;

protected:
    void InternalOpen() override;

private:
    void loadPacket(const TDataPacket &packet);

    TParams m_params;
    const TDataPacket *m_pendingPacket = nullptr;
    bool m_creating = false;
};
