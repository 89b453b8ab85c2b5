#include "platform/ui/timer.h"

#include "platform/ui/application.h"

TTimer::TTimer(QObject *owner) : QObject(owner)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            Application().RunGuarded([this] { OnTimer(this); });
    });
    restart();
}

void TTimer::SetInterval(int milliseconds)
{
    m_interval = milliseconds;
    restart();
}

void TTimer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    restart();
}

// Changing either setting starts a new full interval, as the platform's timer does.
void TTimer::restart()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}
