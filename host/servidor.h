#pragma once

#include <QString>

// Whether a TCP connection to HOST:PORT opens within pMsEspera milliseconds. Empty when it does, else
// why not, in words for the user. Only the address is tried: the login is the module's.
QString ProbarServidor(const QString &pStServidor, int pMsEspera = 3000);
