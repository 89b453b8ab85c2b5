/*
 * Sends both a user's click and a direct call of Click to OnClick through RunGuarded; without a
 * handler nothing happens.
 */
#include "framework/zpfield.h"

#include "platform/ui/application.h"

TZPField::TZPField(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setText(QStringLiteral("..."));
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TZPField::Click()
{
    if (OnClick)
        Application().RunGuarded([this] { OnClick(this); });
}
