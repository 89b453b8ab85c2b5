/* A host in C: the export header compiles as C11 without Qt, and its declarations reach the module. */
#include "entry/exports.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void check(int condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

static int equals(const char16_t *text, const char *ascii)
{
    size_t i = 0;
    for (; ascii[i] != '\0'; ++i)
        if (text[i] != (char16_t)ascii[i])
            return 0;
    return text[i] == 0;
}

/* A ZmBSTR built from its documented layout. */
static ZmBSTR make_bstr(const char *ascii)
{
    const uint32_t length = (uint32_t)strlen(ascii), bytes = 2 * length;
    char *block = malloc(sizeof bytes + bytes + 2);
    char16_t *chars = (char16_t *)(block + sizeof bytes);
    memcpy(block, &bytes, sizeof bytes);
    for (uint32_t i = 0; i < length; ++i)
        chars[i] = (char16_t)ascii[i];
    chars[length] = 0;
    return chars;
}

static void free_bstr(ZmBSTR text)
{
    if (text)
        free((char *)text - 4);
}

int main(void)
{
    const char16_t *guid = NULL;
    check(getServerGuidNetW(&guid) == guid, "W export returns what it stores");
    check(equals(guid, "{9D4E2B61-7C3A-4F08-B5E2-61A9F3C0D784}"), "class identifier");

    ZmBSTR name = make_bstr("replaced");
    getServerNameNet(&name);
    check(equals(name, "ZNmPcahtBD.ZNmPcaht"), "programmatic identifier");
    uint32_t bytes;
    memcpy(&bytes, (char *)name - 4, sizeof bytes);
    check(bytes == 2 * strlen("ZNmPcahtBD.ZNmPcaht"), "byte count before the characters");
    free_bstr(name);

    const char16_t *token = getServerPublicTW(NULL);
    check(token != NULL && token[16] == 0, "public key token of 16 digits");

    /* A C host runs no QApplication: the load is refused without a crash, and what follows is refused
       safely too. */
    check(ZmLoadDllW(0, u"DCOM", u"VELTRA", u"127.0.0.1:5210", u"ADMIN", u"clave", u"1", u"A B",
                     u"3.1;01/02/2024") == 0,
          "no window without the host's QApplication");
    ZmBSTR width = make_bstr("800"), height = make_bstr("600");
    CambiarTamanoW(width, height);
    CambiarTamano(800, 600);
    CambiarAltura(600);
    free_bstr(width);
    free_bstr(height);
    ZmUnLoadDll();

    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
