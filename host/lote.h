#pragma once

#include "host/modulo.h"
#include "host/opciones.h"

#include <QAbstractButton>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Exit codes of zmenu --batch (2 is a command line that cannot run, as for every program of the suite).
// Cancelled: Ctrl-C stopped the run before it published anything.
enum TSalidaLote {
    SalidaBien = 0,
    SalidaErrores = 1,
    SalidaSinCorrer = 3,
    SalidaCancelada = 4,
    SalidaAvisos = 5
};

// The hours process without a user: the module is loaded through its exports and its form is driven
// through its controls, found by name, as a user would drive it. The module answers its message
// boxes itself in batch mode (ZM_BATCH_MESSAGES); the dialogs the form opens (the query's
// conditions, the report preview and its file chooser) are answered here. The progress page is
// refreshed every second and followed every 500 ms; Ctrl-C asks the run to stop through the page's Cancelar
// button, and before the run it stops zmenu from starting one. After a run that left errors or verification
// warnings (the form's error button is on) the report is opened as a user opens it: its first findings and
// counts are printed from what the form tells a host without a window, and the PDF is exported from the
// preview when asked for.
class TLote : public QObject
{
public:
    TLote(TModulo &pModulo, const TOpcionesZmenu &pOpciones);
    ~TLote() override;

    TSalidaLote Correr();

    // Ctrl-C from now on asks for the cancel instead of ending zmenu; call it first thing, so that an
    // interrupt at any moment of the batch run is a cancel.
    static void EscucharInterrupcion();

private:
    void Cargar();
    void Preparar();
    TSalidaLote Ejecutar();
    void RevisarHallazgos();
    void ImprimirHallazgos();
    void EscribirFecha(const char *pNombre, QDate pFecha);
    void EscribirPrototipo(const char *pNombre, const QString &pCodigo);
    void Pulsar(const char *pNombre);
    template <class T> T *Control(const char *pNombre) const;
    // The message boxes the module answered since the last call, as "kind\ttext".
    QStringList MensajesNuevos();
    void ResponderDialogos();
    void PedirCancelacion();
    void MostrarAvance();

    TModulo &m_modulo;
    const TOpcionesZmenu &m_opciones;
    QPointer<QWidget> m_formulario;
    // The progress page, read by the timers.
    QPointer<QLabel> m_item, m_empleado, m_tiempo, m_etapa;
    QPointer<QAbstractButton> m_cancelar;
    QTimer m_dialogos;
    QTimer m_avance;
    qsizetype m_mensajesVistos = 0;
    QString m_ultimoAvance;
    qsizetype m_mensajesBajoLaBarra = -1; // messages written when the bar was last drawn
    bool m_terminal;
    bool m_exportado = false;
    bool m_cancelado = false;
};
