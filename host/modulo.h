#pragma once

#include "entry/exports.h"

#include <QString>
#include <cstdint>

// The session that the host hands to the module's load export.
struct TSesionHost
{
    QString Servidor; // HOST:PORT of the application server
    QString Usuario;
    QString Password;
    QString Empresa;
    QString Alias = QStringLiteral("VELTRA");
    QString ParametrosHost;
};

// libDEzAravu.so opened with dlopen and reached only through its C exports. The library stays mapped
// until the process ends: the module's application object lives as long as the QApplication.
class TModulo
{
public:
    // Raises std::runtime_error with a readable text when the library or one of its exports is missing.
    explicit TModulo(const QString &ruta);
    TModulo(const TModulo &) = delete;
    TModulo &operator=(const TModulo &) = delete;

    // The module's window, 0 when the load was refused (the module has shown why).
    uintptr_t Cargar(const TSesionHost &sesion);
    void Descargar();
    bool Cargado() const { return m_cargado; }

    void CambiarTamano(int ancho, int alto);
    void CambiarAltura(int alto);

    const QString &Ruta() const { return m_ruta; }

private:
    QString m_ruta;
    decltype(&ZmLoadDllW) m_cargar = nullptr;
    decltype(&ZmUnLoadDll) m_descargar = nullptr;
    decltype(&::CambiarTamanoW) m_tamano = nullptr;
    decltype(&::CambiarAltura) m_altura = nullptr;
    bool m_cargado = false;
};

// Where the module is looked for: the explicit path, else $ZM_MODULE, else beside zmenu.
QString RutaModulo(const QString &rutaExplicita);
