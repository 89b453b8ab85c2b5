/*
 * Checks rtl::CommaTextItems against a table of texts and the items they must split into: commas
 * and blanks separate items, and double quotes protect them.
 */
#include "platform/rtl/commatext.h"

#include <gtest/gtest.h>

namespace {

TEST(CommaText, ItemsFollowTheQuotingRules)
{
    // An empty quoted text counts as one empty item, while separators alone give none.
    const struct
    {
        const char *text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {" , ,", {}},
        {"ZNmPcaht", {"ZNmPcaht"}},
        {"a,b", {"a", "b"}},
        {"a b\tc", {"a", "b", "c"}},
        {",,a,,b,", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"a,b\"", {"a,b"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\"", {""}},
        {"\"open", {"open"}},
        {"\"a\"b", {"a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtl::CommaTextItems(QString::fromUtf8(c.text)), c.items) << c.text;
}

} // namespace
