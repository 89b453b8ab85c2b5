#pragma once

#include "platform/ui/uievents.h"

#include <QPointer>
#include <QStringList>
#include <QToolButton>

class SDCOMConnection;
class TDataSet;

// A lookup button: carries the settings of one value-list lookup, which the lookup dialog reads.
// SQL holds the query lines; Variables the query columns to copy, Destino the fields of DataSet
// that receive them, Valores the values chosen; LookUpField names one more column whose value goes
// to LookUpResult. Tag 0 runs the query at once, any other value starts with query-by-example.
class TZPField : public QToolButton
{
public:
    explicit TZPField(QWidget *parent = nullptr);

    QString Name() const { return objectName(); }

    QStringList SQL;
    QStringList Variables;
    QStringList Valores;
    QStringList Destino;
    QStringList Titulos;
    QString Titulo;
    QString LookUpField;
    QString LookUpResult;
    int Tag = 0;
    QPointer<TDataSet> DataSet;
    SDCOMConnection *RemoteServer = nullptr;

    TNotifyEvent OnClick;
    void Click();
};
