#include "entry/exports.h"
#include "entry/tests/demoserver.h"
#include "platform/rtl/widestring.h"
#include "platform/ui/testing/guitestmain.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <dlfcn.h>

// The module as a host sees it: loaded with dlopen, reached only through the exports, logged in to a
// real zappserver. Refusals show as the module's warnings, caught here with a message handler (the
// module and the test share QtCore), and as the module's error boxes, which are closed as they open.

namespace {

QStringList gAvisos;

// Only the module's own lines: the offscreen platform has warnings of its own when a box opens.
void GuardarAviso(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(u"DEzAravu: "))
        gAvisos.append(message);
}

template <typename Function> Function *Resolver(void *library, const char *name)
{
    return reinterpret_cast<Function *>(dlsym(library, name));
}

class ExportsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Closed after every test as a host may close it: the module stays mapped by itself, since Qt
        // frees its application object only when the QApplication ends.
        library = dlopen(DEZARAVU_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        loadW = Resolver<decltype(ZmLoadDllW)>(library, "ZmLoadDllW");
        load = Resolver<decltype(ZmLoadDll)>(library, "ZmLoadDll");
        unload = Resolver<decltype(ZmUnLoadDll)>(library, "ZmUnLoadDll");
        altura = Resolver<decltype(CambiarAltura)>(library, "CambiarAltura");
        tamano = Resolver<decltype(CambiarTamano)>(library, "CambiarTamano");
        tamanoW = Resolver<decltype(CambiarTamanoW)>(library, "CambiarTamanoW");
        for (void *function :
             {(void *)loadW, (void *)load, (void *)unload, (void *)altura, (void *)tamano, (void *)tamanoW})
            ASSERT_NE(function, nullptr);
        gAvisos.clear();
        previousHandler = qInstallMessageHandler(GuardarAviso);
    }

    void TearDown() override
    {
        if (unload)
            unload();
        qInstallMessageHandler(previousHandler);
        if (library)
            dlclose(library);
    }

    uintptr_t LoadW(const char16_t *hostParams = u"A B")
    {
        return loadW(0, u"DCOM", u"VELTRA", Texto(server), Texto(DemoUser), Texto(DemoPassword), u"1",
                     hostParams, u"3.1;01/02/2024");
    }

    static const char16_t *Texto(const QString &text)
    {
        return reinterpret_cast<const char16_t *>(text.utf16());
    }

    QStringList Avisos()
    {
        QStringList avisos;
        avisos.swap(gAvisos);
        return avisos;
    }

    void *library = nullptr;
    decltype(ZmLoadDllW) *loadW = nullptr;
    decltype(ZmLoadDll) *load = nullptr;
    decltype(ZmUnLoadDll) *unload = nullptr;
    decltype(CambiarAltura) *altura = nullptr;
    decltype(CambiarTamano) *tamano = nullptr;
    decltype(CambiarTamanoW) *tamanoW = nullptr;
    QtMessageHandler previousHandler = nullptr;
    const QString server = DemoServer::Address();
    TCierraCuadros boxes;
};

struct Identity
{
    const char *bstrExport, *wideExport;
    QString value;
};

TEST_F(ExportsTest, IdentityInEveryState)
{
    const Identity identities[] = {
        {"getServerGuidNet", "getServerGuidNetW", QStringLiteral("{9D4E2B61-7C3A-4F08-B5E2-61A9F3C0D784}")},
        {"getServerNameNet", "getServerNameNetW", QStringLiteral("ZNmPcahtBD.ZNmPcaht")},
        {"getServerPublicT", "getServerPublicTW", QString()}};
    QString token;
    for (int state = 0; state < 3; ++state) { // before a load, loaded, after the unload
        if (state == 1)
            LoadW();
        if (state == 2)
            unload();
        for (const Identity &identity : identities) {
            SCOPED_TRACE(identity.wideExport);
            auto *wide = Resolver<decltype(getServerGuidNetW)>(library, identity.wideExport);
            auto *bstr = Resolver<decltype(getServerGuidNet)>(library, identity.bstrExport);
            ASSERT_TRUE(wide && bstr);

            const char16_t *out = nullptr;
            const char16_t *returned = wide(&out);
            EXPECT_EQ(returned, out);
            EXPECT_EQ(wide(nullptr), returned) << "the same module-owned string every time";
            const QString text = QString::fromUtf16(returned);

            // Twice on one variable: the first string is freed (a leak or double free shows under ASan)
            // and the second holds the same text.
            ZmBSTR variable = nullptr;
            bstr(&variable);
            ASSERT_NE(variable, nullptr);
            const QString first = ZmFromBSTR(variable, 100);
            bstr(&variable);
            EXPECT_EQ(ZmFromBSTR(variable, 100), first);
            ZmSysFreeString(variable);
            bstr(nullptr);

            EXPECT_EQ(first, text);
            if (identity.value.isNull()) {
                EXPECT_EQ(text.size(), 16);
                EXPECT_EQ(text, text.toLower());
                if (token.isNull())
                    token = text;
                EXPECT_EQ(text, token);
            } else {
                EXPECT_EQ(text, identity.value);
            }
        }
    }
    EXPECT_TRUE(Avisos().isEmpty());
}

TEST_F(ExportsTest, CallsOutsideTheLoadedStateAreRefused)
{
    const QString refused = QStringLiteral("DEzAravu: El módulo no está cargado");
    ZmBSTR ancho = ZmSysAllocString(u"800"), alto = ZmSysAllocString(u"600");
    altura(600);
    tamano(800, 600);
    tamanoW(ancho, alto);
    EXPECT_EQ(Avisos(), QStringList(3, refused));

    LoadW();
    altura(600);
    tamano(800, 600);
    tamanoW(ancho, alto);
    EXPECT_TRUE(Avisos().isEmpty());

    unload();
    unload();
    tamano(800, 600);
    EXPECT_EQ(Avisos(), QStringList{refused});
    ZmSysFreeString(ancho);
    ZmSysFreeString(alto);
}

TEST_F(ExportsTest, ResizeTextThatIsNoIntegerIsReported)
{
    LoadW();
    struct Case
    {
        const char16_t *ancho, *alto;
        bool accepted;
    };
    const Case cases[] = {
        {u"800", u"600", true}, {u"8x0", u"600", false}, {u"800", u"", false}, {nullptr, u"600", false}};
    for (const Case &c : cases) {
        ZmBSTR ancho = ZmSysAllocString(c.ancho), alto = ZmSysAllocString(c.alto);
        tamanoW(ancho, alto);
        const QStringList avisos = Avisos();
        EXPECT_EQ(avisos.isEmpty(), c.accepted) << avisos.join(u'\n').toStdString();
        ZmSysFreeString(ancho);
        ZmSysFreeString(alto);
    }
}

TEST_F(ExportsTest, TextResizeIsTheIntegerResize)
{
    QWidget *form = QWidget::find(WId(LoadW()));
    ASSERT_NE(form, nullptr);
    tamano(800, 600);
    const QSize porEnteros = form->size();
    tamano(700, 500);
    ZmBSTR ancho = ZmSysAllocString(u"800"), alto = ZmSysAllocString(u"600");
    tamanoW(ancho, alto);
    EXPECT_EQ(form->size(), porEnteros);
    ZmSysFreeString(ancho);
    ZmSysFreeString(alto);

    // Both texts bad: the first is converted first, and nothing is resized.
    tamano(700, 500);
    const QSize antes = form->size();
    ancho = ZmSysAllocString(u"8x0");
    alto = ZmSysAllocString(u"6y0");
    tamanoW(ancho, alto);
    EXPECT_EQ(form->size(), antes);
    EXPECT_EQ(Avisos(), QStringList{QStringLiteral("DEzAravu: '8x0' is not a valid integer value")});
    ZmSysFreeString(ancho);
    ZmSysFreeString(alto);
}

TEST_F(ExportsTest, SecondLoadNeedsAnUnloadFirst)
{
    const uintptr_t window = LoadW();
    EXPECT_NE(window, 0u);
    EXPECT_NE(QWidget::find(WId(window)), nullptr);
    EXPECT_TRUE(Avisos().isEmpty());
    LoadW();
    EXPECT_EQ(Avisos(), QStringList{QStringLiteral("DEzAravu: El módulo ya está cargado")});
    unload();
    LoadW();
    tamano(800, 600);
    EXPECT_TRUE(Avisos().isEmpty());
}

TEST_F(ExportsTest, BstrLoadTakesTheHostsStrings)
{
    const char16_t *texts[] = {u"DCOM", u"VELTRA", Texto(server), Texto(DemoUser), Texto(DemoPassword),
                               u"1",    u"A B",    u"3.1;x"};
    ZmBSTR args[8];
    for (int i = 0; i < 8; ++i)
        args[i] = ZmSysAllocString(texts[i]);
    load(0, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
    tamano(800, 600);
    EXPECT_TRUE(Avisos().isEmpty());
    for (int i = 0; i < 8; ++i) // the host keeps ownership: the module did not free them
        EXPECT_EQ(ZmFromBSTR(args[i], 100), QString::fromUtf16(texts[i]));
    for (ZmBSTR arg : args)
        ZmSysFreeString(arg);
}

TEST_F(ExportsTest, OverlongArgumentsAreRefusedBeforeAnythingIsStored)
{
    const std::u16string longText(32768, u'A');
    LoadW(longText.c_str());
    QStringList avisos = Avisos();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Texto demasiado largo"))) << avisos[0].toStdString();
    tamano(800, 600);
    EXPECT_EQ(Avisos().size(), 1) << "the refused load left the module unloaded";

    // A BSTR whose byte count claims far more than its block holds.
    struct
    {
        uint32_t bytes = 0x7FFFFFF0u;
        char16_t chars[2] = {u'x', u'\0'};
    } forged;
    load(0, forged.chars, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    avisos = Avisos();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Texto demasiado largo")));

    // Null texts are empty strings, as a null BSTR is: read without complaint, then refused by the
    // form's start-up for want of a server.
    loadW(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    avisos = Avisos();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_FALSE(avisos[0].contains(QStringLiteral("Texto demasiado largo"))) << avisos[0].toStdString();
}

TEST_F(ExportsTest, AFailedLoadIsShownReturnsNoWindowAndIsCleanedByTheUnload)
{
    EXPECT_EQ(loadW(0, u"DCOM", u"VELTRA", Texto(server), Texto(DemoUser), u"no-es-la-clave", u"1", u"",
                    u"3.1;01/02/2024"),
              0u);
    const QStringList shown = boxes.Tomar();
    ASSERT_EQ(shown.size(), 1) << "the error reaches the application's error display";
    EXPECT_EQ(Avisos(), QStringList{QStringLiteral("DEzAravu: ") + shown[0]});
    LoadW();
    EXPECT_EQ(Avisos(), QStringList{QStringLiteral("DEzAravu: El módulo ya está cargado")});
    unload();
    EXPECT_NE(LoadW(), 0u);
    EXPECT_TRUE(Avisos().isEmpty());
}

} // namespace
