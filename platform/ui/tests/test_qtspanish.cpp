// Qt's own dialogs in the language of the module's window.

#include "platform/ui/spanish/qtspanish.h"
#include "platform/ui/testing/guitestmain.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

namespace {

// Collects the texts of labels and push buttons at any depth, as findChildren() searches
// recursively by default.
QStringList Textos(const QWidget &pDialogo)
{
    QStringList textos;
    for (const QLabel *etiqueta : pDialogo.findChildren<QLabel *>())
        textos << etiqueta->text();
    for (const QPushButton *boton : pDialogo.findChildren<QPushButton *>())
        textos << boton->text();
    return textos;
}

TEST(QtSpanish, QtsOwnDialogsSpeakSpanishOnceItsTranslationsAreInstalled)
{
    // Stops the test on failure, since the checks below depend on the translations.
    ASSERT_TRUE(UseSpanishInQt()) << "Debian's qt6-translations-l10n is missing";
    EXPECT_TRUE(UseSpanishInQt()); // the module loaded again finds them in place
    // Exactly one translator may belong to the application after two calls; a second one would
    // mean that each call installs its own.
    EXPECT_EQ(qApp->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(QLocale().monthName(3), u"marzo");

    QDialogButtonBox botones(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(botones.button(QDialogButtonBox::Ok)->text(), u"Aceptar");
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text(), u"Cancelar");

    // The save dialog of the report's export.
    QFileDialog guardar;
    // A native dialog would leave no Qt labels and buttons to search for the translated texts.
    guardar.setOption(QFileDialog::DontUseNativeDialog);
    guardar.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList textos = Textos(guardar);
    // The ampersand marks the shortcut letter and is part of the widget's text, so it has to be
    // matched too.
    for (const char *esperado : {"&Guardar", "Cancelar", "&Nombre de fichero:"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(esperado)))
            << esperado << textos.join(u'|').toStdString();
}

} // namespace
