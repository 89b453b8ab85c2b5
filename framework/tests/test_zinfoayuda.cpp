// Hyperlink help: a click on a registered label hands over its program entry and key fields.

#include "framework/zinfoayuda.h"
#include "platform/ui/testing/guitestmain.h"

#include <QTest>

namespace {

// One call of OnAbrirPrograma, kept so that the number, order and arguments of the calls can be
// compared after the clicks.
struct TOpened
{
    QLabel *Label = nullptr;
    QString Programa;
    QStringList Llaves;
};

TEST(ZInfoAyuda, AClickOpensTheLabelsProgramWithItsKeys)
{
    QLabel ordinary(QStringLiteral("Prototipos Horas Ordinarias")),
        overtime(QStringLiteral("Prototipo Sobretiempos")), other(QStringLiteral("otro"));
    TZInfoAyuda help;
    QList<TOpened> opened;
    help.OnAbrirPrograma = [&](QLabel *label, const QString &programa, const QStringList &llaves) {
        opened.append({label, programa, llaves});
    };
    // Two labels share an array of one entry. The label named other is not registered, so its
    // click must not produce a call.
    help.AsignarEventosMouseDown({&ordinary, &overtime},
                                 rtl::VarArrayOf({Variant(QStringLiteral("ZNmTprot"))}));
    help.CrearLlavesInformacion(QStringLiteral("COD_PROT"), QStringLiteral("COD_PROT"), &ordinary);
    help.CrearLlavesInformacion(QStringLiteral("COD_PROT"), QStringLiteral("COD_PROT"), &overtime);

    // Three clicks give two calls. The label registered second is clicked first, so the recorded
    // order can come only from the clicks.
    QTest::mouseClick(&overtime, Qt::LeftButton);
    QTest::mouseClick(&other, Qt::LeftButton);
    QTest::mouseClick(&ordinary, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].Label, &overtime);
    EXPECT_EQ(opened[0].Programa, QStringLiteral("ZNmTprot")); // the array is shorter: its last entry
    // Both keys arrive although they are equal: duplicates are not merged.
    EXPECT_EQ(opened[0].Llaves, (QStringList{"COD_PROT", "COD_PROT"}));
    EXPECT_EQ(opened[1].Label, &ordinary);
}

TEST(ZInfoAyuda, AnEmptyAnswerLeavesTheLabelsWithoutProgram)
{
    QLabel label;
    TZInfoAyuda help;
    // An empty Variant is no array and yields no entries, so there is no last entry to repeat and
    // the label's program stays empty.
    help.AsignarEventosMouseDown({&label}, Variant());
    EXPECT_TRUE(help.Programa(&label).isEmpty());
}

} // namespace
