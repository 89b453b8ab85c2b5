/*
 * Checks the conversions between QString and two kinds of UTF-16 text, length-prefixed and
 * NUL-terminated. Some tests build a string, inspect its raw memory and read it back; others pass
 * hand-made memory whose claimed or actual length exceeds the limit and expect EConvertError.
 * Strings kept across assertions sit in OwnedBstr, so an early return still frees them.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/widestring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct BstrDeleter
{
    void operator()(char16_t *text) const { ZmSysFreeString(text); }
};
using OwnedBstr = std::unique_ptr<char16_t, BstrDeleter>;

// The byte count sits in the four bytes just before the first character. It is copied with memcpy,
// so no uint32_t is read through a pointer to characters.
uint32_t BytePrefix(BSTR text)
{
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char *>(text) - sizeof bytes, sizeof bytes);
    return bytes;
}

TEST(Bstr, LaysOutByteCountCharactersAndNul)
{
    // The last case has a NUL inside: three characters, prefix 6. Reading it back whole works only
    // if the length comes from the prefix.
    const QString cases[] = {QString(), QStringLiteral("ZNmPcahtBD.ZNmPcaht"), QStringLiteral("año ñandú €"),
                             QString(QStringLiteral("a\0b"))};
    for (const QString &text : cases) {
        OwnedBstr bstr(ZmToBSTR(text));
        ASSERT_NE(bstr, nullptr);
        EXPECT_EQ(BytePrefix(bstr.get()), uint32_t(2 * text.size()));
        EXPECT_EQ(ZmSysStringLen(bstr.get()), uint32_t(text.size()));
        EXPECT_EQ(bstr.get()[text.size()], u'\0');
        EXPECT_EQ(ZmFromBSTR(bstr.get(), 100), text);
    }
}

TEST(Bstr, AllocStringCopiesUpToTheNul)
{
    OwnedBstr bstr(ZmSysAllocString(u"800"));
    EXPECT_EQ(ZmSysStringLen(bstr.get()), 3u);
    EXPECT_EQ(ZmFromBSTR(bstr.get(), 3), QStringLiteral("800"));
    EXPECT_EQ(ZmSysAllocString(nullptr), nullptr);
}

TEST(Bstr, NullIsTheEmptyString)
{
    EXPECT_EQ(ZmSysStringLen(nullptr), 0u);
    EXPECT_TRUE(ZmFromBSTR(nullptr, 0).isEmpty());
    EXPECT_TRUE(ZmFromWide(nullptr, 0).isEmpty());
    // Called directly because unique_ptr skips its deleter for a null pointer.
    ZmSysFreeString(nullptr);
}

TEST(Bstr, LengthWhoseByteCountWouldWrapIsRefused)
{
    // 2147483647 characters take 4294967294 bytes, which still fits 32 bits, but adding the prefix
    // and the NUL does not.
    EXPECT_EQ(ZmSysAllocStringLen(nullptr, UINT32_MAX / 2), nullptr);
    EXPECT_EQ(ZmSysAllocStringLen(nullptr, UINT32_MAX), nullptr);
}

TEST(Bstr, ForgedByteCountIsRefusedWithoutReadingOn)
{
    // A two-character block that claims almost 4 GiB.
    struct
    {
        uint32_t bytes = 0xFFFFFFFEu;
        char16_t chars[3] = {u'a', u'b', u'\0'};
    } forged;
    EXPECT_THROW(ZmFromBSTR(forged.chars, 32767), EConvertError);
}

TEST(WideText, ReadsUpToTheLimitAndNoFurther)
{
    struct Case
    {
        qsizetype length, limit;
        bool accepted;
    };
    const Case cases[] = {
        {0, 0, true}, {5, 5, true}, {6, 5, false}, {32767, 32767, true}, {32768, 32767, false}};
    for (const Case &c : cases) {
        // No NUL when the text is over the limit: the reader must stop after limit + 1 characters,
        // the end of this buffer.
        std::vector<char16_t> buffer(size_t(c.length) + (c.accepted ? 1 : 0), u'x');
        if (c.accepted)
            buffer.back() = u'\0';
        if (c.accepted)
            EXPECT_EQ(ZmFromWide(buffer.data(), c.limit), QString(c.length, u'x')) << c.length;
        else
            EXPECT_THROW(ZmFromWide(buffer.data(), c.limit), EConvertError) << c.length;
    }
}

TEST(WideText, QStringRoundTrip)
{
    const QString text = QStringLiteral("Proceso de Carga Horas trabajadas Perú");
    // The limit equals the text's length, so the limit itself must be accepted.
    EXPECT_EQ(ZmFromWide(ZmToWide(text), text.size()), text);
}

} // namespace
