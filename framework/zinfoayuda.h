#pragma once

#include "platform/rtl/variant.h"

#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

// Hyperlink help: labels that open another program of the suite when clicked. AsignarEventosMouseDown
// gives label i the program entry i of the array (the last entry when the array is shorter);
// CrearLlavesInformacion gives a label the key fields that program is opened with. A click runs
// OnAbrirPrograma with the label, its program entry and its key fields.
class TZInfoAyuda : public QObject
{
public:
    explicit TZInfoAyuda(QObject *parent = nullptr) : QObject(parent) {}

    void CrearLlavesInformacion(const QString &pStLlave1, const QString &pStLlave2, QLabel *pLabel);
    void AsignarEventosMouseDown(const QList<QLabel *> &pLabels, const Variant &pVaProgramas);

    QString Programa(QLabel *label) const { return m_programas.value(label); }
    QStringList Llaves(QLabel *label) const { return m_llaves.value(label); }

    std::function<void(QLabel *label, const QString &programa, const QStringList &llaves)> OnAbrirPrograma;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QLabel *, QString> m_programas;
    QHash<QLabel *, QStringList> m_llaves;
};
