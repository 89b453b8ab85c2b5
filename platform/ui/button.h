#pragma once

#include "platform/ui/uievents.h"

#include <QPushButton>

// A push button; '&' in the caption marks its accelerator key. A ModalResult other than mrNone
// closes the button's dialog with that result once OnClick has run, also when OnClick raised.
class TButton : public QPushButton
{
public:
    explicit TButton(const QString &caption = {}, QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }

    int ModalResult = mrNone;
    TNotifyEvent OnClick;

    // What a click does, also for a disabled button (code may click buttons itself).
    void Click();
};
