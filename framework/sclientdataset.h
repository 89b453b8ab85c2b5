#pragma once

#include "platform/data/clientdataset.h"

#include <QStringList>

// The package's client dataset. When SQL holds lines, they (dialect blocks "{IF MSSQL}"..."{FI}"
// and "{IF ORA}"..."{FI}" included, resolved by the server) become the CommandText at every open,
// after BeforeOpen has run, so that what BeforeOpen adds reaches the provider. RemoteServer is
// usually an SDCOMConnection.
class SClientDataSet : public TClientDataSet
{
    Q_OBJECT
public:
    explicit SClientDataSet(QObject *parent = nullptr) : TClientDataSet(parent) {}

    QStringList SQL;
    int Company = 0;
    bool SAuditFields = false;

    // The lines as one text, each line ended by CR LF.
    QString SQLText() const;

protected:
    void InternalOpen() override;
};
