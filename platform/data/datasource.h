#pragma once

#include "platform/data/dataset.h"

#include <QObject>
#include <QPointer>

// Links data-aware controls to a dataset: relays its signals while Enabled.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr) : QObject(parent) {}

    QString Name() const { return objectName(); }
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    TDataSetState State() const { return m_dataSet && m_enabled ? m_dataSet->State() : dsInactive; }

signals:
    void dataChanged(TField *field); // nullptr: the record or the whole dataset
    void stateChanged();

private:
    QPointer<TDataSet> m_dataSet;
    bool m_enabled = true;
    QMetaObject::Connection m_dataLink, m_stateLink, m_scrollLink;
};
