#pragma once

#include "host/modulo.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

// The login: server, user, password and company, with the reason of the last failed attempt.
class TDialogoIngreso : public QDialog
{
public:
    explicit TDialogoIngreso(const TSesionHost &pSesion, QWidget *parent = nullptr);

    TSesionHost Sesion() const;
    void MostrarError(const QString &pStError);

private:
    TSesionHost m_sesion;
    QLineEdit *m_servidor;
    QLineEdit *m_usuario;
    QLineEdit *m_password;
    QLineEdit *m_empresa;
    QLabel *m_error;
};
