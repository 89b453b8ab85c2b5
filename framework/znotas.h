#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TDataSet;

// Notes of a form: which dataset, form and key field the suite's notes are attached to.
class TZNotas : public QObject
{
public:
    explicit TZNotas(QObject *parent = nullptr) : QObject(parent) {}

    QPointer<TDataSet> DataSet;
    QString TituloForma;
    QString NombreForma;
    QString CampoLlave;
};
