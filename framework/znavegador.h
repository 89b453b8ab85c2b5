#pragma once

#include "platform/ui/button.h"

#include <QPointer>
#include <QWidget>

class TDataSource;

// Navigator: first, prior, next and last record of the data source's dataset.
class TZNavegador : public QWidget
{
public:
    explicit TZNavegador(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);

    TButton *BtnPrimero, *BtnAnterior, *BtnSiguiente, *BtnUltimo;

private:
    void updateButtons();

    QPointer<TDataSource> m_source;
};
