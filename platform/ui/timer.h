#pragma once

#include "platform/ui/uievents.h"

#include <QObject>
#include <QTimer>

// A timer on the event loop: OnTimer runs every Interval milliseconds while Enabled. It stops with
// its owner; an error from OnTimer reaches the error display and the timer keeps running.
class TTimer : public QObject
{
public:
    explicit TTimer(QObject *owner = nullptr);

    int Interval() const { return m_interval; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    void restart();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = true;
};
