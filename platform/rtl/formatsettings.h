#pragma once

#include <QChar>
#include <QString>
#include <array>

namespace rtl {

// Locale values the conversions read. One process-wide instance (FormatSettings()) stands for the
// user's regional settings; functions also take an explicit instance for thread-safe use.
struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("a.m.");
    QString TimePMString = QStringLiteral("p.m.");
    std::array<QString, 12> ShortMonthNames{"ene", "feb", "mar", "abr", "may", "jun",
                                            "jul", "ago", "sep", "oct", "nov", "dic"};
    std::array<QString, 12> LongMonthNames{"enero",      "febrero", "marzo",     "abril",
                                           "mayo",       "junio",   "julio",     "agosto",
                                           "septiembre", "octubre", "noviembre", "diciembre"};
    std::array<QString, 7> ShortDayNames{"dom", "lun", "mar", "mié", "jue", "vie", "sáb"}; // Sunday first
    std::array<QString, 7> LongDayNames{"domingo", "lunes",   "martes", "miércoles",
                                        "jueves",  "viernes", "sábado"};
};

// The process-wide settings (the user's locale). Tests may change and restore them.
TFormatSettings &FormatSettings();

} // namespace rtl
