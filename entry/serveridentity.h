#pragma once

// Identity of the application server, written into the session on every load and handed to the host by
// the identity exports. The W exports return these arrays themselves, so they live as long as the module.

inline constexpr char16_t kStServerGUID[] = u"{3F1C7A52-5B0D-4E26-8A91-C27E4D0B6A13}";
inline constexpr char16_t kStServerName[] = u"ZNmPcaht.ZNmPcahtDmr";
inline constexpr char16_t kStServerGUIDNet[] = u"{9D4E2B61-7C3A-4F08-B5E2-61A9F3C0D784}";
inline constexpr char16_t kStServerNameNet[] = u"ZNmPcahtBD.ZNmPcaht";
// The strong-name token of the deployed .NET server: a build setting (ZM_PUBLIC_KEY_TOKEN).
inline constexpr char16_t kStPublicKeyToken[] = u"" ZM_PUBLIC_KEY_TOKEN;

static_assert(
    [] {
        if (sizeof(kStPublicKeyToken) / sizeof(char16_t) != 17)
            return false;
        for (int i = 0; i < 16; ++i) {
            const char16_t c = kStPublicKeyToken[i];
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
                return false;
        }
        return true;
    }(),
    "ZM_PUBLIC_KEY_TOKEN must be 16 lower-case hexadecimal digits");
