/*
 * Makes labels clickable by filtering their events. Program entries and key fields are kept in two
 * hashes under the label's pointer, filled by separate calls in either order and brought together
 * when the label is pressed. Keys alone do not make a label clickable, while a label without keys
 * opens its program with an empty list.
 */
#include "framework/zinfoayuda.h"

#include "platform/ui/application.h"

#include <QEvent>

void TZInfoAyuda::CrearLlavesInformacion(const QString &pStLlave1, const QString &pStLlave2, QLabel *pLabel)
{
    m_llaves.insert(pLabel, {pStLlave1, pStLlave2});
}

void TZInfoAyuda::AsignarEventosMouseDown(const QList<QLabel *> &pLabels, const Variant &pVaProgramas)
{
    QStringList programas;
    if (rtl::VarIsArray(pVaProgramas))
        for (int i = rtl::VarArrayLowBound(pVaProgramas); i <= rtl::VarArrayHighBound(pVaProgramas); ++i)
            programas.append(pVaProgramas[i].AsString());
    for (int i = 0; i < pLabels.size(); ++i) {
        QLabel *label = pLabels[i];
        // Entries A and B for three labels give A, B, B. The emptiness test comes first because
        // last() needs a non-empty list.
        m_programas.insert(label, programas.isEmpty() ? QString() : programas.value(i, programas.last()));
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }
}

bool TZInfoAyuda::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (event->type() == QEvent::MouseButtonPress && label && m_programas.contains(label) &&
        OnAbrirPrograma) {
        Application().RunGuarded(
            [&] { OnAbrirPrograma(label, m_programas.value(label), m_llaves.value(label)); });
        // Ends the handling here, so the press does not reach the label itself.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
