#include "ugnlibre.h"

#include "platform/data/dataerrors.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

#include <QRegularExpression>
#include <optional>

namespace {

// A word or a sign of a statement's own level, its text upper-cased.
struct TPieza
{
    qsizetype Inicio;
    QString Texto;
};

bool EsLetraDePalabra(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

// Position just past a piece that starts at i and is no part of the statement's own words: a quoted
// text or identifier, or a comment. i itself when none starts there. Unclosed ones run to the end.
qsizetype FinDeOpaco(const QString &texto, qsizetype i)
{
    const QChar c = texto[i];
    const auto hasta = [&](QStringView cierre, qsizetype desde) {
        const qsizetype fin = texto.indexOf(cierre, desde);
        return fin < 0 ? texto.size() : fin + cierre.size();
    };
    if (c == u'\'')
        return hasta(u"'", i + 1); // a doubled quote simply opens the next quoted piece
    if (c == u'"')
        return hasta(u"\"", i + 1);
    if (c == u'[')
        return hasta(u"]", i + 1);
    const QStringView par = QStringView(texto).mid(i, 2);
    if (par == u"--")
        return hasta(u"\n", i + 2);
    if (par == u"/*")
        return hasta(u"*/", i + 2);
    return i;
}

// The words and signs outside parentheses, quoted pieces and comments: the clauses of the statement
// itself, not of its subqueries. A stray ")" is ignored.
QList<TPieza> PiezasPrincipales(const QString &texto)
{
    QList<TPieza> piezas;
    int nivel = 0;
    qsizetype i = 0;
    while (i < texto.size()) {
        const qsizetype fin = FinDeOpaco(texto, i);
        if (fin > i) {
            i = fin;
            continue;
        }
        const QChar c = texto[i];
        if (c == u'(') {
            ++nivel;
        } else if (c == u')') {
            nivel = std::max(nivel - 1, 0);
        } else if (EsLetraDePalabra(c)) {
            qsizetype j = i + 1;
            while (j < texto.size() && EsLetraDePalabra(texto[j]))
                ++j;
            if (nivel == 0)
                piezas.append({i, texto.mid(i, j - i).toUpper()});
            i = j;
            continue;
        } else if (nivel == 0 && !c.isSpace()) {
            piezas.append({i, QString(c)});
        }
        ++i;
    }
    return piezas;
}

// Index of the first piece from 'desde' that starts the keyword (one or two words).
std::optional<qsizetype> BuscarClave(const QList<TPieza> &piezas, QStringView primera, QStringView segunda,
                                     qsizetype desde = 0)
{
    for (qsizetype k = desde; k < piezas.size(); ++k) {
        if (piezas[k].Texto != primera)
            continue;
        if (segunda.isEmpty() || (k + 1 < piezas.size() && piezas[k + 1].Texto == segunda))
            return k;
    }
    return std::nullopt;
}

// A list of columns to order by: names (plain, quoted or bracketed, qualified with dots) or
// positions, each with an optional direction.
bool EsListaDeOrden(const QString &pStFiltro)
{
    static const QRegularExpression lista = [] {
        const QString nombre = QStringLiteral(R"((?:[\p{L}_][\p{L}\p{N}_$#]*|"[^"]+"|\[[^\]]+\]))");
        const QString columna =
            QStringLiteral(R"(\s*(?:%1(?:\.%1)*|\d+)(?:\s+(?:ASC|DESC))?\s*)").arg(nombre);
        return QRegularExpression(QStringLiteral("^%1(?:,%1)*$").arg(columna),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return lista.match(pStFiltro).hasMatch();
}

} // namespace

QString TDtmGnLibre::SentenciaWhere(const TClientDataSet &pQry) const
{
    const QString &texto = pQry.CommandText;
    const QList<TPieza> piezas = PiezasPrincipales(texto);
    const auto where = BuscarClave(piezas, u"WHERE", {});
    if (!where)
        return {};
    auto fin = BuscarClave(piezas, u"GROUP", u"BY", *where + 1);
    if (!fin)
        fin = BuscarClave(piezas, u"ORDER", u"BY", *where + 1);
    const qsizetype inicio = piezas[*where].Inicio;
    return texto.mid(inicio, fin ? piezas[*fin].Inicio - inicio : -1);
}

void TDtmGnLibre::VerOrden(TDbQuery &pQuery, const QString &pStFiltro) const
{
    const bool conOrden = !pStFiltro.trimmed().isEmpty();
    if (conOrden && !EsListaDeOrden(pStFiltro))
        throw Exception(QStringLiteral("Ordenamiento no válido: ") + pStFiltro.left(80));
    pQuery.Close();
    const QString texto = pQuery.SQL().join(u'\n');
    const QList<TPieza> piezas = PiezasPrincipales(texto);
    if (const auto orden = BuscarClave(piezas, u"ORDER", u"BY"))
        pQuery.SetSQL({texto.left(piezas[*orden].Inicio)});
    if (conOrden)
        pQuery.SQL().append(QStringLiteral(" ORDER BY ") + pStFiltro);
    pQuery.Open();
}

TDataSet *TDtmGnLibre::BuscarDataset(TDataSet *pDataset) const
{
    const QObject *dueno = pDataset ? pDataset->parent() : nullptr;
    if (!dueno || !dueno->objectName().contains(u'_'))
        return pDataset;
    const QObject *copia =
        Application().findChild<QObject *>(dueno->objectName(), Qt::FindDirectChildrenOnly);
    if (!copia)
        return pDataset;
    QObject *componente = copia->findChild<QObject *>(pDataset->objectName(), Qt::FindDirectChildrenOnly);
    if (!componente)
        return nullptr;
    auto *dataset = qobject_cast<TDataSet *>(componente);
    if (!dataset)
        throw Exception(QStringLiteral("Invalid class typecast"));
    return dataset;
}

int32_t TDtmGnLibre::NumeroColumna(TDBGrid &Grilla, const QString &NomCampo) const
{
    TDataSetModel &modelo = Grilla.Model();
    const int columnas = modelo.columnCount();
    for (int i = 0; i < columnas; ++i) {
        const TField *campo = modelo.ColumnField(i);
        if (campo && campo->FieldName() == NomCampo)
            return i;
    }
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(columnas));
}
