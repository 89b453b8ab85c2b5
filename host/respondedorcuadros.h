#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Without a user, a message box of the module would wait forever. While this object lives, every modal
// message box is written to the standard error, kept and closed with its OK button.
class TRespondedorCuadros : public QObject
{
public:
    TRespondedorCuadros();

    // The texts answered so far, and forgets them.
    QStringList Tomar();

private:
    void Responder();

    QTimer m_revisar;
    QStringList m_textos;
};
