#pragma once

#include "platform/rtl/exception.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

// Message box flags and button ids, with the values the module's code passes and compares.
// The buttons are one value in the bits of MB_TYPEMASK, the icon one in those of MB_ICONMASK.
enum TMessageBoxFlag {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_TYPEMASK = 0x0F,
    MB_ICONERROR = 0x10,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0
};
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct TMessageBoxRequest
{
    QString Text;
    QString Caption;
    int Flags = MB_OK;
};

// Shows (or answers) one message box and returns the id of the button pressed.
using TMessageBoxHandler = std::function<int(const TMessageBoxRequest &)>;

// The application object: the current company (Tag), the message loop, the forms created through
// it and every message box the program shows. Boxes go through a replaceable handler so that tests
// and the headless batch mode read and answer them; by default they are QMessageBoxes.
class TApplication : public QObject
{
public:
    TApplication();
    ~TApplication() override; // frees the forms created through it that are still alive

    int Tag = 0;   // the current company
    QString Title; // caption of plain messages and of the error display

    void ProcessMessages();

    // Creates a form (or data module) that the application frees at the end unless its creator
    // frees it first.
    template <class T> void CreateForm(T *&reference)
    {
        reference = new T();
        m_forms.emplace_back(reference);
    }

    int MessageBox(const QString &text, const QString &caption, int flags);
    void ShowMessage(const QString &text); // a plain box captioned with the Title
    void ShowException(const Exception &error);

    // Runs an event handler; what it raises reaches the error display instead of the event loop.
    // Returns false when the handler raised.
    bool RunGuarded(const std::function<void()> &handler);

    // Installs a handler (an empty one restores the dialogs) and returns the previous one.
    TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);
    // A QMessageBox, with "Aceptar" and "Cancelar" for MB_OKCANCEL; with ZM_BATCH_MESSAGES set (the
    // host's batch mode) no window: the box is written to the standard output, one "<kind>: " line per
    // text line, appended to the application's "ZmMensajesLote" property as "<kind>\t<text>", and
    // answered OK. The kind follows the icon: "error", "información", and "aviso" for a box with neither.
    static int ShowMessageBoxDialog(const TMessageBoxRequest &request);

private:
    TMessageBoxHandler m_messageBox;
    std::vector<QPointer<QObject>> m_forms;
};

// The one application object; created on first use, freed when the QApplication ends.
TApplication &Application();
