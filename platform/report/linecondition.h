#pragma once

#include <QString>

// Shades the memo where the band's line number meets the condition; the only form layouts use is
// "(<LINE> MOD n)<>k" or "(<LINE> MOD n)=k". Parse raises EReportError for anything else.
class TLineCondition
{
public:
    static TLineCondition Parse(const QString &condition);
    bool Matches(int line) const;

private:
    int m_modulus = 1;
    int m_remainder = 0;
    bool m_equal = true;
};
