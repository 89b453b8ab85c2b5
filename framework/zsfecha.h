#pragma once

#include "platform/ui/datepicker.h"

// The package's date-picker button: Text() is the picked date in the short date format, or
// "Unknown" when the last click picked none.
class TZsFecha : public TDatePicker
{
public:
    explicit TZsFecha(QWidget *parent = nullptr);
};
