#pragma once

#include "platform/data/appserverprovider.h"
#include "platform/data/dataset.h"

#include <QObject>
#include <QPointer>

// A provider over a local dataset: answers its records (opening it when closed) to a client dataset
// whose RemoteServer it is. Parameters and command text are not used.
class SProvider : public QObject, public IAppServerProvider
{
    Q_OBJECT
public:
    explicit SProvider(QObject *parent = nullptr) : QObject(parent) {}

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }

    TDataPacket GetRecords(const QString &providerName, const TParams &params,
                           const QString &commandText) override;

private:
    QPointer<TDataSet> m_dataSet;
};
