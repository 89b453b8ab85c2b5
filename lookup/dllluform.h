#pragma once

#include "framework/sclientdataset.h"
#include "framework/veltradbgrid.h"
#include "framework/znavegador.h"
#include "framework/zscmbcodigo.h"
#include "framework/zsdbqbe.h"
#include "platform/data/datasource.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class SDCOMConnection;
class TZPField;

// The value-list lookup: runs a query on the application server (provider "DtsPTemporal"), shows
// its rows with an incremental search over one column, and copies the chosen row's columns named
// in FVariables into FValores and into the fields of FDataSet named in FDestino.
class TCaptura : public QDialog
{
public:
    explicit TCaptura(QWidget *parent = nullptr);

    bool FBoAbrir = false; // true: the query runs at once; false: the user states conditions first
    QStringList FValores;
    QStringList FVariables;
    QStringList FDestino;
    QPointer<TDataSet> FDataSet;

    TLabel *Label3, *Label4, *Label5, *LblVersion;
    TZsCmbCodigo *CmbCampos;
    TEdit *edtBusqueda, *edtValor;
    TButton *SpeedButton1;
    TVeltraDBgrid *DBGrid1;
    TZNavegador *ZNavegador1;
    TPanel *Panel2;
    TButton *BitBtnAceptar, *BitBtn2, *BitBtn3;
    TZSDBQbe *ZSDBQbe1;
    SClientDataSet *CdsTmp;
    TDataSource *Datos1;

    void FormShow();
    void BitBtnAceptarClick(QObject *sender);
    void DBGrid1DblClick(QObject *sender);
    void Datos1DataChange();
    void CdsTmpAfterOpen(TDataSet &dataSet);
    void CmbCamposClick(QObject *sender);
    void edtBusquedaKeyPress(QObject *sender, QChar &key);
    void edtBusquedaChange(QObject *sender);
    void SpeedButton1Click(QObject *sender);

private:
    bool hasQueryField(const QString &upperName) const;
    void keepLookUpField();
    void writeDestination(const QString &destination, const QString &value);
};

// The module's one dialog; the load sequence creates it, the unload frees it.
extern TCaptura *Captura;
// The dialog was closed by a double click on a row (counts as accepted).
extern bool gBoCerradoDobleClic;
// The search text before the last keystroke or search by value; kept from one lookup to the next.
extern QString gStBusquedaAnterior;

// A lookup with the settings of a lookup button; the button's Valores receive the chosen values.
bool MostrarCapturaDeCampo(TZPField *pField);

// Shows the lookup modally; true when the user accepted a row. pValores receives the chosen values
// (a cancelled lookup leaves it as it was).
bool MostrarCaptura(SDCOMConnection *pServidor, TDataSet *pDataSet, const QStringList &pQuery,
                    const QStringList &pVariables, const QStringList &pDestino, QStringList &pValores,
                    const QStringList &pTitulos, const QString &pTitulo);
