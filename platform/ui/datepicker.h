#pragma once

#include "platform/ui/uievents.h"

#include <QDate>
#include <QToolButton>
#include <functional>
#include <optional>

// A flat button that asks for a date on a calendar, then runs OnClick. Text() is the date picked by
// the last click in the platform's short date format, or "Unknown" when none was picked.
// ChooseDate asks for the date (a calendar dialog by default); tests and batch runs replace it.
class TDatePicker : public QToolButton
{
public:
    explicit TDatePicker(QWidget *parent = nullptr);

    QString Text() const;
    std::optional<QDate> PickedDate() const { return m_picked; }

    std::function<std::optional<QDate>(TDatePicker &)> ChooseDate;
    TNotifyEvent OnClick;

    void Click();

    // The default ChooseDate: a calendar under the button, starting at the last picked date.
    static std::optional<QDate> ShowCalendar(TDatePicker &picker);

private:
    std::optional<QDate> m_picked;
};
