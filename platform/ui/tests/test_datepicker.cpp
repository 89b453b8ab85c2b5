/*
 * Drives the date picker through its replaceable chooser, ChooseDate: a test installs a function
 * that returns a date or nothing, clicks, and reads the outcome from Text() or PickedDate(). The
 * last test puts the real calendar popup in that slot and inspects it from a timer while the click
 * is still being handled. A picked date is expected as day/month/year, and the lack of one as
 * "Unknown".
 */
#include "platform/rtl/datetime.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/testing/guitestmain.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QTimer>
#include <QToolButton>

struct PickCase
{
    const char *name;
    std::optional<QDate> chosen;
    const char *text;
};

TEST(DatePicker, OnClickSeesThePickedDateOrUnknown)
{
    const PickCase cases[] = {
        {"picked", QDate(2024, 3, 5), "05/03/2024"},
        {"cancelled", std::nullopt, "Unknown"},
        {"last day of a leap year", QDate(2024, 12, 31), "31/12/2024"},
    };
    // One picker serves all the cases in turn, so the cancelled case starts with 05/03/2024 stored
    // and has to replace it.
    TDatePicker picker;
    EXPECT_EQ(picker.Text(), "Unknown"); // before any click
    for (const PickCase &c : cases) {
        // Filled in by OnClick, so it keeps the text as the handler saw it. A date stored only
        // after OnClick had run would pass the second check but not the first.
        QString seen;
        picker.ChooseDate = [&](TDatePicker &) { return c.chosen; };
        picker.OnClick = [&](QObject *sender) { seen = static_cast<TDatePicker *>(sender)->Text(); };
        picker.click(); // as the user clicks
        EXPECT_EQ(seen, c.text) << c.name;
        EXPECT_EQ(picker.Text(), c.text) << c.name;
    }
}

TEST(DatePicker, TextIsReadBackByThePlatformDateConversion)
{
    TDatePicker picker;
    picker.ChooseDate = [](TDatePicker &) { return std::optional<QDate>(QDate(1999, 2, 28)); };
    picker.Click();
    // 28 cannot be a month, so a month-first reading of the text could not give this date.
    EXPECT_EQ(rtl::StrToDate(picker.Text()), rtl::EncodeDate(1999, 2, 28));
}

TEST(DatePicker, AClickAfterAPickThatIsCancelledForgetsTheDate)
{
    TDatePicker picker;
    picker.ChooseDate = [](TDatePicker &) { return std::optional<QDate>(QDate(2024, 1, 15)); };
    picker.Click();
    picker.ChooseDate = [](TDatePicker &) { return std::optional<QDate>(); };
    picker.Click();
    EXPECT_EQ(picker.Text(), "Unknown");
    EXPECT_FALSE(picker.PickedDate().has_value());
}

// The calendar under the button, looked at from the message loop while it is up and then closed.
TEST(DatePicker, TheCalendarSpeaksSpanishAndStartsAtTheLastPickedDate)
{
    TDatePicker picker;
    picker.ChooseDate = [](TDatePicker &) { return std::optional<QDate>(QDate(2024, 3, 5)); };
    picker.Click();
    // The stub above served to leave 5 March 2024 stored; the next click opens the real calendar.
    picker.ChooseDate = TDatePicker::ShowCalendar;
    QString mes;
    QLocale idioma;
    QDate seleccionada;
    QTimer mirar;
    // Repeats because the popup may not be up yet at the first tick.
    mirar.setInterval(20);
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        QWidget *emergente = QApplication::activePopupWidget();
        auto *calendario = emergente ? emergente->findChild<QCalendarWidget *>() : nullptr;
        if (!calendario)
            return;
        mirar.stop();
        idioma = calendario->locale();
        seleccionada = calendario->selectedDate();
        // This is the object name Qt gives the month button inside its calendar. If it is not
        // found, mes stays empty and the check for "marzo" fails.
        if (auto *boton = calendario->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton")))
            mes = boton->text();
        const QString carpeta = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
        if (!carpeta.isEmpty())
            emergente->grab().save(QDir(carpeta).filePath(QStringLiteral("calendario.png")));
        // Click() is still waiting on the popup at this point; closing it lets the test go on.
        emergente->close();
    });
    mirar.start();
    picker.Click();
    EXPECT_EQ(idioma.language(), QLocale::Spanish);
    EXPECT_EQ(mes.toLower(), u"marzo");
    EXPECT_EQ(seleccionada, QDate(2024, 3, 5));
    EXPECT_EQ(picker.Text(), u"Unknown"); // closed without a pick
}
