#pragma once

#include <QChar>
#include <QObject>
#include <functional>

// Event handlers as the forms bind them: the control that raised the event comes first.
using TNotifyEvent = std::function<void(QObject *sender)>;
// The typed character may be changed; setting it to QChar() discards the keystroke.
using TKeyPressEvent = std::function<void(QObject *sender, QChar &key)>;

// Results of modal dialogs, as buttons hand them to their dialog.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
