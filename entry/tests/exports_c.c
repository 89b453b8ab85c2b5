/* A host in C: the export header compiles as C11 without Qt, and its declarations reach the module.
   With the arguments ADDRESS USER PASSWORD it also loads the module from that application server, as a
   host that runs no QApplication: the module runs its own. Refusals are the module's "DEzAravu: " lines on
   the standard error, which the caller reads. */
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

/* An ASCII text as UTF-16, in one of a few buffers that live as long as the program. */
static const char16_t *wide(const char *ascii)
{
    static char16_t buffers[4][256];
    static int next = 0;
    char16_t *buffer = buffers[next++ % 4];
    size_t i = 0;
    for (; ascii[i] != '\0' && i < 255; ++i)
        buffer[i] = (char16_t)ascii[i];
    buffer[i] = 0;
    return buffer;
}

static uintptr_t load(const char16_t *server, const char16_t *user, const char16_t *password)
{
    return ZmLoadDllW(0, u"DCOM", u"VELTRA", server, user, password, u"1", u"A \"AND COD_EMPR = 1\" B",
                      u"3.1;01/02/2024");
}

static void resize(void)
{
    ZmBSTR width = make_bstr("800"), height = make_bstr("600");
    CambiarTamanoW(width, height);
    CambiarTamano(800, 600);
    CambiarAltura(600);
    free_bstr(width);
    free_bstr(height);
}

/* A load with its resizes, a refused second load, a failed load that the unload cleans up, then the BSTR
   load: each refusal or failure leaves one "DEzAravu: " line. */
static void load_through_a_server(const char *address, const char *user, const char *password)
{
    const char16_t *server = wide(address), *name = wide(user), *secret = wide(password);
    check(load(server, name, secret) != 0, "first load gives the form's window");
    resize();
    check(load(server, name, secret) == 0, "second load without an unload is refused");
    resize();
    ZmUnLoadDll();

    check(load(server, name, u"no-es-la-clave") == 0, "a failed start-up gives no window");
    ZmUnLoadDll();

    ZmBSTR args[8] = {make_bstr("DCOM"),   make_bstr("VELTRA"), make_bstr(address), make_bstr(user),
                      make_bstr(password), make_bstr("1"),      make_bstr("A B"),   make_bstr("3.1;x")};
    check(ZmLoadDll(0, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]) != 0,
          "the BSTR load after an unload");
    resize();
    ZmUnLoadDll();
    check(equals(args[2], address), "the host keeps its strings");
    for (int i = 0; i < 8; ++i)
        free_bstr(args[i]);
}

int main(int argc, char **argv)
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

    if (argc == 4)
        load_through_a_server(argv[1], argv[2], argv[3]);
    else
        check(load(u"127.0.0.1:1", u"ADMIN", u"clave") == 0, "no window without a server");
    ZmUnLoadDll();

    /* Outside the loaded state the resizes are refused safely. */
    resize();

    /* A host that ends without the unload ends cleanly all the same. */
    if (argc == 4)
        check(load(wide(argv[1]), wide(argv[2]), wide(argv[3])) != 0, "a last load, never unloaded");

    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
