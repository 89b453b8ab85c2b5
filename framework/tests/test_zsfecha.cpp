// The date-picker button: the text its click handler sees.

#include "framework/zsfecha.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/testing/guitestmain.h"

namespace {

TEST(ZsFecha, TheClickHandlerSeesThePickedDateOrUnknown)
{
    struct TCase
    {
        std::optional<QDate> Picked;
        bool Unknown;
    };
    // The cancelled choice stands between two dates, so the last case also shows that Unknown does
    // not stick.
    const TCase cases[] = {{QDate(2024, 2, 29), false}, {std::nullopt, true}, {QDate(1999, 12, 31), false}};
    TZsFecha picker;
    for (const TCase &c : cases) {
        // Stands in for the user's choice, nullopt being a cancelled one.
        picker.ChooseDate = [&](TDatePicker &) { return c.Picked; };
        QString seen;
        // Reads the text inside the handler, so it must be set before OnClick is raised.
        picker.OnClick = [&](QObject *sender) { seen = static_cast<TZsFecha *>(sender)->Text(); };
        picker.Click();
        if (c.Unknown) {
            EXPECT_EQ(seen, QStringLiteral("Unknown"));
        } else {
            // Parsed back instead of compared as text, so that the test does not depend on the
            // date format.
            const TDateTime date = rtl::StrToDate(seen);
            EXPECT_EQ(date, rtl::EncodeDate(uint16_t(c.Picked->year()), uint16_t(c.Picked->month()),
                                            uint16_t(c.Picked->day())));
        }
    }
}

} // namespace
