/*
 * Moves the cursor of the data source's dataset with four buttons and enables them according to
 * where it stands. A click only moves the cursor; the buttons follow through the source's signals,
 * which lead to updateButtons. The source is held by a QPointer, which turns null if the source is
 * destroyed.
 */
#include "framework/znavegador.h"

#include "platform/data/datasource.h"

#include <QHBoxLayout>

TZNavegador::TZNavegador(QWidget *parent)
    : QWidget(parent), BtnPrimero(new TButton(QStringLiteral("|<"), this)),
      BtnAnterior(new TButton(QStringLiteral("<"), this)),
      BtnSiguiente(new TButton(QStringLiteral(">"), this)), BtnUltimo(new TButton(QStringLiteral(">|"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The dataset is looked up at each click, so changing the source needs no new binding. The
    // order of the bind calls is the order of the buttons on screen.
    const auto bind = [this, layout](TButton *button, void (TDataSet::*move)()) {
        layout->addWidget(button);
        button->OnClick = [this, move](QObject *) {
            if (m_source && m_source->DataSet() && m_source->DataSet()->Active())
                (m_source->DataSet()->*move)();
        };
    };
    bind(BtnPrimero, &TDataSet::First);
    bind(BtnAnterior, &TDataSet::Prior);
    bind(BtnSiguiente, &TDataSet::Next);
    bind(BtnUltimo, &TDataSet::Last);
    updateButtons();
}

void TZNavegador::SetDataSource(TDataSource *source)
{
    // Without this the previous source would go on triggering updates, and setting the same source
    // twice would double them.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &TDataSource::dataChanged, this, [this] { updateButtons(); });
        connect(source, &TDataSource::stateChanged, this, [this] { updateButtons(); });
    }
    // The new source may already stand on a record and send no signal; a null one has to disable
    // the buttons.
    updateButtons();
}

// Like the platform's navigator: the moves that would go nowhere are disabled.
void TZNavegador::updateButtons()
{
    const TDataSet *dataSet = m_source ? m_source->DataSet() : nullptr;
    const bool active = dataSet && dataSet->Active() && !dataSet->IsEmpty();
    // When active is false the && stops before dataSet, possibly null, is used.
    BtnPrimero->SetEnabled(active && !dataSet->Bof());
    BtnAnterior->SetEnabled(active && !dataSet->Bof());
    BtnSiguiente->SetEnabled(active && !dataSet->Eof());
    BtnUltimo->SetEnabled(active && !dataSet->Eof());
}
