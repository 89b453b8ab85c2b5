/*
 * Checks ExpandMemoText against a one-record company dataset, three report variables and a fixed
 * print position. The cases separate three outcomes: a bracketed name that resolves is replaced,
 * an opening bracket that is never closed stays as text, and a closed bracket that cannot be
 * resolved throws EReportError. The callback case shows how OnGetValue can override a variable or
 * supply one the report lacks.
 */
#include "platform/data/clientdataset.h"
#include "platform/report/memoexpander.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/ui/testing/guitestmain.h"

namespace {

struct ExpansionCase
{
    const char *memoText;
    const char *printed;
};

class MemoExpander : public testing::Test
{
protected:
    void SetUp() override
    {
        company.FieldDefs().Add("NOM_EMPR", ftString, 60);
        company.FieldDefs().Add("NIT_EMPR", ftString, 20);
        company.CreateDataSet();
        // The name contains brackets to show that values are not expanded again; the null NIT must
        // print as nothing.
        company.AppendRecord({"Ejemplo [S.A.]", Variant()});
        report.SetDataSet("QryGnEmpre", &company);
        report.Variables = {{"gStCodUsua", "ana"}, {"gStNulo", Variant()}, {"gStVacio", ""}};
        // Page, total and line all differ, so a mix-up between the built-ins shows in the result.
        position.page = 2;
        position.totalPages = 3;
        position.line = 7;
    }

    QString expand(const char *memoText) const
    {
        return ExpandMemoText(QString::fromUtf8(memoText), report, position);
    }

    TClientDataSet company;
    TReport report;
    TPrintPosition position;
};

TEST_F(MemoExpander, FieldsVariablesAndBuiltInsAreReplacedAndTheRestIsText)
{
    const ExpansionCase cases[] = {
        {"sin campos", "sin campos"},
        {"[not a field", "[not a field"},
        {"a < b y 5 > 3", "a < b y 5 > 3"},
        {"x ] y", "x ] y"},
        {"Página: [PAGE#]", "Página: 2"},
        {"[PAGE#] de [TOTALPAGES#]", "2 de 3"},
        {"[LINE#]", "7"},
        {"Usuario: [gStCodUsua]", "Usuario: ana"},
        {"[ gStCodUsua ]", "ana"},
        {"[gStCodUsua][gStCodUsua]", "anaana"},
        {"<[gStNulo]|[gStVacio]>", "<|>"},
        {"[QryGnEmpre.\"NOM_EMPR\"]", "Ejemplo [S.A.]"}, // a value is not expanded again
        {"NIT: [QryGnEmpre.\"NIT_EMPR\"]", "NIT: "},
        {"[QryGnEmpre.\"NOM_EMPR\"] [not a field", "Ejemplo [S.A.] [not a field"},
    };
    for (const ExpansionCase &c : cases)
        EXPECT_EQ(expand(c.memoText), QString::fromUtf8(c.printed)) << c.memoText;
}

TEST_F(MemoExpander, TheCallbackGetsTheReportsOwnValueAndMayKeepIt)
{
    // The value arrives holding the report's own value. Returning false keeps that value;
    // returning true prints what the callback stored, even for a name the report does not define.
    report.OnGetValue = [](const QString &name, Variant &value) {
        if (name == "gStCodUsua")
            return false;
        value = rtl::VarToStr(value) + "+" + name;
        return true;
    };
    EXPECT_EQ(expand("[gStCodUsua]"), "ana");
    EXPECT_EQ(expand("[gStVacio]"), "+gStVacio");
    EXPECT_EQ(expand("[gStSoloCallback]"), "+gStSoloCallback");
}

TEST_F(MemoExpander, AMisspeltLayoutFailsLoudly)
{
    // The fourth text lacks its closing quote but has its bracket, so it counts as a broken field
    // and not as plain text.
    const char *broken[] = {"[gStNoExiste]", "[QryGnEmpre.\"NO_EXISTE\"]", "[QryOtra.\"NOM_EMPR\"]",
                            "[QryGnEmpre.\"NOM_EMPR]", "[]"};
    for (const char *memoText : broken)
        EXPECT_THROW(expand(memoText), EReportError) << memoText;
}

} // namespace
