#pragma once

#include "platform/rtl/variant.h"

#include <QString>

#include <memory>

class TDtmGnLibre;
class TFrmNmPcaht;
class TRptErroresNmPcaht;
class TThGenerador;

// The run of the hours process window: it sends the request the form's parameters make to the
// server on the generator thread, follows it on the progress page, sums it up, and shows its error
// report. The window's buttons of the run call it.
class TEjecucionNmPcaht
{
public:
    explicit TEjecucionNmPcaht(TFrmNmPcaht &pForma);
    ~TEjecucionNmPcaht();

    // Confirms, runs and sums up the run of the rows the list holds.
    void Ejecutar();
    void Actualizar();
    // Asks the server to stop the run under way; a run it stopped ends in a summary of its own.
    void Cancelar();
    void MostrarErrores();

private:
    TDtmGnLibre &libreria();
    // Shows what the run will load and replace, as the server counts it, and asks to go on; a request
    // the server refuses raises its text before anything runs.
    bool confirmarEjecucion(const QString &pStGuidProc);
    std::unique_ptr<TThGenerador> iniciarGenerador(const QString &pStGuidProc);
    void esperarYResumir(TThGenerador &pHilo, const QString &pStGuidProc);
    void mostrarResumen(const TThGenerador &pHilo, const Variant &pVaProgreso, const QString &pStTiempo,
                        int pInTotal);
    // For a host that drives the window without seeing it (zmenu --batch), the report's counts in the
    // form's properties "ZmErrores" and "ZmAvisos", and its first findings, errors first, in
    // "ZmHallazgos", one "aviso|error, code, name, contract, concept, period, message" line each,
    // tab-separated.
    void publicarHallazgos(const TRptErroresNmPcaht &pReporte);
    void terminarEjecucion(bool pBoFallo);

    TFrmNmPcaht &m_forma;
    // Without the module's general library the run keeps one of its own.
    std::unique_ptr<TDtmGnLibre> m_libreriaPropia;
};
