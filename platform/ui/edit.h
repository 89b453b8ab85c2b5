#pragma once

#include "platform/ui/uievents.h"

#include <QLineEdit>

// A one-line edit. OnChange follows every change of the text, also one made in code; OnKeyPress
// sees each typed character first and may change or discard it; OnExit runs when the focus moves
// to another control of the window (not when the window itself loses the focus).
class TEdit : public QLineEdit
{
public:
    explicit TEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString &text) { setText(text); }

    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnExit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Leaving the control; subclasses store their value first. Returns false when the handler raised.
    virtual bool DoExit();
};
