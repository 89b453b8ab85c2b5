#pragma once

#include "platform/ui/datasetmodel.h"
#include "platform/ui/uievents.h"

#include <QTableView>

// A grid over a data source's dataset (TDataSetModel): the current cell follows the dataset's
// cursor and choosing a row moves the cursor there. Columns take their titles from the fields'
// display labels and their first widths from the field sizes; the user may resize them.
class TDBGrid : public QTableView
{
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_model.DataSource(); }
    void SetDataSource(TDataSource *source) { m_model.SetDataSource(source); }
    void SetColumns(const QStringList &fieldNames) { m_model.SetColumns(fieldNames); }
    TDataSetModel &Model() { return m_model; }

    QColor ColorFilaA() const { return m_model.ColorFilaA; }
    void SetColorFilaA(const QColor &color);
    QColor ColorFilaB() const { return m_model.ColorFilaB; }
    void SetColorFilaB(const QColor &color);
    QColor ColorFoco() const { return m_model.ColorFoco; }
    void SetColorFoco(const QColor &color);
    bool ReadOnly() const { return m_model.ReadOnly; }
    void SetReadOnly(bool readOnly);

    TNotifyEvent OnDblClick;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRow(int row);
    void rowChosen(const QModelIndex &current);
    void sizeColumns();

    TDataSetModel m_model;
    bool m_following = false; // the grid is moving to the dataset's row, not the user
};
