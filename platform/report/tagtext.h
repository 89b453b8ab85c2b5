#pragma once

#include <QString>

// Text with the report's formatting tags (<b>, <i>, <u>, <font color="...">, <br>, line breaks) as
// Qt rich text. Anything else that looks like markup is shown as written, so a message such as
// "a < b" or "<script>" prints literally.
QString TagTextToRichText(const QString &text);

// Plain text as Qt rich text, line breaks kept.
QString PlainTextToRichText(const QString &text);
