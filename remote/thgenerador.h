#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <QThread>
#include <cstdint>

class SDCOMConnection;

// Runs one "Generic" request on the application server in the background: its own connection, the
// program login with the session's credentials, then the request. It never raises and never touches
// a widget; the caller reads the result fields once isFinished() is true, and frees the thread.
// The session values it needs are copied when it is created, on the caller's thread, so that the form
// may change the session globals (another company) while the run goes on.
class TThGenerador : public QThread
{
    Q_OBJECT
public:
    // pBoSusp true: the thread waits for Start(), so that the request can be set first.
    explicit TThGenerador(bool pBoSusp);
    // Waits for a thread that is still running.
    ~TThGenerador() override;

    void SetDataIn(const Variant &pVaDataIn) { FDataIn = pVaDataIn; }
    void Start() { start(); }

    SDCOMConnection *FDcomCnction = nullptr; // exists only while the thread runs
    Variant FDataIn;
    int32_t FInResultado = 0; // result of Generic; 0 until it returns
    Variant FDataOut;         // answer of Generic; unassigned until it returns
    QString FStError;         // empty unless the run failed

protected:
    void run() override;

private:
    struct TSesion
    {
        QString ParSrv;
        QString ParUsu;
        QString ParPas;
        QString AliasCnx;
        QString CodiUsua;
        QString PassUsua;
        QString TipoUsuario;
        QString CodiEmpr;
        QString NombProg;
        QString DirIP;
        QString Protocolo;
        QString ServerGUID;
        QString ServerName;
        QString ServerGUIDNet;
        QString ServerNameNet;
        QString PublicKeyToken;
    };

    Variant solicitudIngreso() const;
    void ejecutar(QString &pStErrorLogin);
    bool prepararConexion();

    const TSesion FSesion;
};
