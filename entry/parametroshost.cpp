#include "parametroshost.h"

#include "framework/session.h"
#include "platform/rtl/exception.h"

namespace {

bool EsBlanco(QChar c)
{
    return c.unicode() <= 32;
}

qsizetype SaltarBlancos(QStringView texto, qsizetype pos)
{
    while (pos < texto.size() && EsBlanco(texto[pos]))
        ++pos;
    return pos;
}

} // namespace

QString RecortarBlancos(QStringView text)
{
    qsizetype begin = SaltarBlancos(text, 0);
    qsizetype end = text.size();
    while (end > begin && EsBlanco(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The parameters are read with a cursor instead of cutting each one off the front of the string: the
// same split, in one pass. A token never holds a blank or a quote, so the text "removed" after a
// parameter is always the one in front of the cursor.
//
// Quotes that the host never sends are read so that nothing is lost: a quote inside a token ends the
// token as a blank would and opens a quoted parameter; a quote that is never closed takes the rest of
// the string.
void SepararParametros(QString &pStParametros)
{
    if (pStParametros.size() > kMaxParametrosHost)
        throw Exception(QStringLiteral("Parámetros del host demasiado largos: %1 caracteres, máximo %2")
                            .arg(pStParametros.size())
                            .arg(kMaxParametrosHost));

    const QStringView texto(pStParametros);
    qsizetype fin = texto.size(); // just after the last character above 32
    while (fin > 0 && EsBlanco(texto[fin - 1]))
        --fin;

    QStringList parametros;
    qsizetype pos = 0; // the first parameter starts at the very first character, even a blank
    while (pos < fin) {
        for (qsizetype i = pos;; ++i) {
            const QChar c = texto[i];
            if (c == u' ') {
                parametros.append(RecortarBlancos(texto.sliced(pos, i - pos)));
                pos = i;
                break;
            }
            if (c == u'"') {
                if (i > pos)
                    parametros.append(RecortarBlancos(texto.sliced(pos, i - pos)));
                const qsizetype cierre = texto.indexOf(u'"', i + 1);
                const qsizetype finTexto = cierre < 0 ? texto.size() : cierre;
                parametros.append(RecortarBlancos(texto.sliced(i + 1, finTexto - i - 1)));
                pos = cierre < 0 ? texto.size() : cierre + 1;
                break;
            }
            if (i == fin - 1) { // the rest of the string is this token
                parametros.append(RecortarBlancos(texto.sliced(pos, i + 1 - pos)));
                pos = i + 1;
                break;
            }
        }
        pos = SaltarBlancos(texto, pos);
    }

    // Every entry that begins with AND leaves the list; the one nearest the start is the clause.
    QString clausula;
    QStringList sinClausula;
    for (QString &parametro : parametros) {
        if (!parametro.startsWith(u"AND", Qt::CaseInsensitive))
            sinClausula.append(std::move(parametro));
        else if (clausula.isEmpty())
            clausula = std::move(parametro);
    }
    gSlParams = std::move(sinClausula);
    pStParametros = std::move(clausula);
}
