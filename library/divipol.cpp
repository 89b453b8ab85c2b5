/*
 * Turns the codes of a country, department, municipality and locality into names, by two routes.
 * LocalQuerys opens four client datasets through a remote provider and searches their rows
 * locally, giving NO EXISTE for a code it cannot find. DiviPol instead sends all the codes to the
 * server in one call, raises when the server does not answer 0, and writes the returned texts into
 * fields of the caller's dataset. The datasets of the first route are built closed, each with a
 * filter that hides the rows without a positive code at its own level.
 */
#include "ugnlibre.h"

#include <optional>

namespace {

const QString ProveedorTemporal = QStringLiteral("DtsPTemporal");
const QString NoExiste = QStringLiteral("NO EXISTE");

// The rows are read once per module lifetime: an open dataset keeps its first connection.
void AbrirUnaVez(TClientDataSet &pQry, IAppServerProvider &pConexion)
{
    if (pQry.Active())
        return;
    pQry.RemoteServer = &pConexion;
    pQry.ProviderName = ProveedorTemporal;
    pQry.Open();
}

// nom_mpio (or pStCampoNombre) of the visible row with those codes, exact match.
std::optional<QString> NombreDe(TClientDataSet &pQry, const QString &pStCampos,
                                std::initializer_list<Variant> pCodigos,
                                const QString &pStCampoNombre = QStringLiteral("nom_mpio"))
{
    // One field is located by a plain value, several by an array whose order must follow the names
    // in pStCampos: "cod_pais;cod_dpto" with {1, 5} looks for country 1, department 5.
    const Variant llave = pCodigos.size() == 1 ? *pCodigos.begin() : rtl::VarArrayOf(pCodigos);
    // No value means that no row matched. A row that exists with an empty name returns an empty
    // string, which value_or leaves alone.
    if (!pQry.Locate(pStCampos, llave))
        return std::nullopt;
    return pQry.FieldByName(pStCampoNombre).AsString();
}

// Null and Empty are different states of a Variant, and both count as nothing given. The number 0
// is a value here, so callers test for it separately.
bool SinValor(const Variant &pVrValor)
{
    return rtl::VarIsNull(pVrValor) || rtl::VarIsEmpty(pVrValor);
}

} // namespace

TClientDataSet *TDtmGnLibre::CrearQryDivision(const QString &pStNombre, const QString &pStComando,
                                              const QString &pStCampoFiltro)
{
    // The module is the parent and the dataset comes back closed; LocalQuerys opens it on first
    // use.
    auto *qry = new TClientDataSet(this);
    qry->setObjectName(pStNombre);
    qry->CommandText = pStComando + u'\n';
    // the level's rows only: code 0 stands for "no such level" in the table
    qry->SetFilterFunction([pStCampoFiltro](const TDataSet &ds) {
        // The field name is captured by copy, because the filter runs for rows read long after
        // this call has returned. A null code hides the row just as 0 does.
        const TField &campo = ds.FieldByName(pStCampoFiltro);
        return !campo.IsNull() && campo.AsInteger() > 0;
    });
    qry->SetFiltered(true);
    return qry;
}

TClientDataSet *TDtmGnLibre::CrearQryPais()
{
    TClientDataSet *qry = CrearQryDivision(
        QStringLiteral("QryPais"), QStringLiteral("select * from gn_paise"), QStringLiteral("cod_pais"));
    qry->AddField(QStringLiteral("cod_pais"), ftSmallint).DisplayLabel = QStringLiteral("Pais");
    qry->AddField(QStringLiteral("nom_pais"), ftString, 40).DisplayLabel = QStringLiteral("Nombre Pais");
    qry->AddField(QStringLiteral("abr_pais"), ftString, 8);
    qry->AddField(QStringLiteral("ind_pais"), ftInteger);
    qry->AddField(QStringLiteral("cod_mone"), ftSmallint);
    qry->AddField(QStringLiteral("act_usua"), ftString, 8);
    qry->AddField(QStringLiteral("act_hora"), ftDateTime);
    qry->AddField(QStringLiteral("act_esta"), ftString, 1);
    return qry;
}

TClientDataSet *TDtmGnLibre::CrearQryDpto()
{
    // A department is the gn_divip row whose municipality code is 0, so its name also comes from
    // nom_mpio. LocalQuerys relies on that when it reads departments with the default name field.
    TClientDataSet *qry = CrearQryDivision(
        QStringLiteral("QryDpto"),
        QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
        QStringLiteral("cod_dpto"));
    qry->AddField(QStringLiteral("cod_pais"), ftSmallint);
    qry->AddField(QStringLiteral("cod_dpto"), ftSmallint);
    qry->AddField(QStringLiteral("nom_mpio"), ftString, 30).DisplayLabel =
        QStringLiteral("Nombre Departamento");
    return qry;
}

TClientDataSet *TDtmGnLibre::CrearQryMpio()
{
    // Localities carry the codes of their municipality. Without cod_loca = 0 a search by country,
    // department and municipality could stop at a locality and return its name.
    TClientDataSet *qry = CrearQryDivision(QStringLiteral("QryMpio"),
                                           QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from "
                                                          "gn_divip where   cod_mpio  >  0 and cod_loca = 0"),
                                           QStringLiteral("cod_mpio"));
    qry->AddField(QStringLiteral("cod_pais"), ftSmallint);
    qry->AddField(QStringLiteral("cod_dpto"), ftSmallint);
    qry->AddField(QStringLiteral("cod_mpio"), ftSmallint);
    qry->AddField(QStringLiteral("nom_mpio"), ftString, 30);
    return qry;
}

TClientDataSet *TDtmGnLibre::CrearQryLoca()
{
    // No fields are declared for this level, so the select list has to keep the four codes and
    // nom_mpio that LocalQuerys searches and reads.
    return CrearQryDivision(
        QStringLiteral("QryLoca"),
        QStringLiteral(
            "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0"),
        QStringLiteral("cod_loca"));
}

void TDtmGnLibre::LocalQuerys(IAppServerProvider &DComConnection, const Variant &Pais, const Variant &Dpto,
                              const Variant &Mpio, const Variant &Loca, QString &NomPais, QString &NomDpto,
                              QString &NomMpio, QString &NomLoca)
{
    for (TClientDataSet *qry : {QryPais, QryDpto, QryMpio, QryLoca})
        AbrirUnaVez(*qry, DComConnection);

    NomPais =
        NombreDe(*QryPais, QStringLiteral("cod_pais"), {Pais}, QStringLiteral("nom_pais")).value_or(NoExiste);
    // Each level is matched together with the codes above it, so department 5 of country 1 is not
    // taken for department 5 of country 2.
    NomDpto = NombreDe(*QryDpto, QStringLiteral("cod_pais;cod_dpto"), {Pais, Dpto}).value_or(NoExiste);
    NomMpio = NombreDe(*QryMpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"), {Pais, Dpto, Mpio})
                  .value_or(NoExiste);
    NomLoca.clear();
    // no locality given, or the locality 0 that is not one: no name
    if (!SinValor(Loca)) {
        const auto nombre = NombreDe(*QryLoca, QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                                     {Pais, Dpto, Mpio, Loca});
        // Locality 0 is never among the rows, as the query and the filter both drop it, so its
        // search fails and the name stays empty. An unknown locality such as 7 gives NO EXISTE.
        NomLoca = nombre ? *nombre : (Loca == Variant(int32_t(0)) ? QString() : NoExiste);
    }
}

void TDtmGnLibre::DiviPol(IAppServer &pDcomCnction, TDataSet &pDataSet, const QList<Variant> &pValores,
                          const QStringList &pCampos)
{
    Variant codigos = rtl::VarArrayCreate(0, int(pValores.size()) - 1);
    // A null code travels as 0, the value that stands for no such level. An empty list gives an
    // array with bounds 0 to -1, that is, one without elements.
    for (int i = 0; i < pValores.size(); ++i)
        codigos[i] = rtl::VarIsNull(pValores[i]) ? Variant(int32_t(0)) : pValores[i];
    // The server receives the codes in the first place and answers in the other two: the names as
    // an array, then an error text.
    QList<Variant> args{codigos, rtl::VarArrayCreate(0, -1), Variant(QString())};
    const Variant estado = pDcomCnction.Call(QStringLiteral("DiviPol"), args);
    // Only 0 is success; a null or empty answer fails too. The server's own text is raised when
    // there is one, and the fixed message covers a failure without text.
    if (SinValor(estado) || !(estado == Variant(int32_t(0))))
        throw Exception(rtl::VarToStr(args[2]).isEmpty()
                            ? QStringLiteral("DiviPol: el servidor no resolvió los códigos")
                            : rtl::VarToStr(args[2]));

    // every field and every answer first, so that a bad name or a short answer changes nothing
    const Variant &respuesta = args[1];
    std::vector<std::pair<TField *, QString>> asignaciones;
    // pCampos sets the count and pairs by position: with three fields and four answers, the fourth
    // answer is ignored.
    for (int i = 0; i < pCampos.size(); ++i)
        asignaciones.emplace_back(&pDataSet.FieldByName(pCampos[i]), rtl::VarToStr(respuesta[i]));
    // Neither Edit nor Post is called here, so the state of the record and its posting stay with
    // the caller.
    for (const auto &[campo, texto] : asignaciones)
        campo->SetAsString(texto);
}
