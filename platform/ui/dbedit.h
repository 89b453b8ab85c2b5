#pragma once

#include "platform/data/datasource.h"
#include "platform/ui/edit.h"

#include <QPointer>

// An edit bound to one field of a data source's dataset. It shows the field's text of the current
// record; typing puts the dataset into Edit; leaving the control (or Enter) stores the text into
// the field. A value the field refuses (its OnValidate raised) reaches the error display and the
// edit shows the field's unchanged value again. Read-only while there is nothing editable to show.
class TDBEdit : public TEdit
{
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    QString DataField() const { return m_fieldName; }
    void SetDataField(const QString &fieldName);
    TField *Field() const; // nullptr while the dataset is closed or lacks the field

    // Stores a typed text into the field; false when the field refused it.
    bool UpdateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool DoExit() override;

private:
    void showField();
    void startEditing();

    QPointer<TDataSource> m_source;
    QString m_fieldName;
    QMetaObject::Connection m_dataLink, m_stateLink;
    bool m_typed = false;    // the text differs from the field's since the user typed
    bool m_changing = false; // the dataset reports a change this edit is making itself
};
