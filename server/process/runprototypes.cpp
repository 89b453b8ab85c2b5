#include "server/process/runprototypes.h"

#include "platform/db/dbquery.h"

namespace {

// Opens a statement on the prototypes of the request's company.
void openOnPrototypes(TDbQuery &query, TDbConnection &connection, const QString &text,
                      const THoursRequest &request, int16_t company)
{
    query.SetConnection(&connection);
    query.SQL() << text;
    query.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(company);
    query.ParamByName(QStringLiteral("PSM_COD_PROH")).SetAsSmallInt(request.CodProH);
    query.ParamByName(QStringLiteral("PSM_COD_PROS")).SetAsSmallInt(request.CodProS);
    query.Open();
}

const QString ChosenPrototypes = QStringLiteral(
    " WHERE COD_EMPR = :PSM_COD_EMPR AND (COD_PROT = :PSM_COD_PROH OR COD_PROT = :PSM_COD_PROS)");

} // namespace

TRunPrototypes::TRunPrototypes(TDbConnection &connection, const THoursRequest &request, int16_t company)
{
    TDbQuery known;
    openOnPrototypes(known, connection,
                     QStringLiteral("SELECT COD_PROT, NOM_PROT FROM NM_TPROT") + ChosenPrototypes, request,
                     company);
    for (known.First(); !known.Eof(); known.Next())
        m_names.insert(int16_t(known.FieldByName(QStringLiteral("COD_PROT")).AsInteger()),
                       known.FieldByName(QStringLiteral("NOM_PROT")).AsString().trimmed());
    for (const auto &[code, what] :
         {std::pair{request.CodProH, "de horas ordinarias"}, std::pair{request.CodProS, "de horas extra"}})
        if (!m_names.contains(code))
            throw EHoursRequestError(
                QStringLiteral("Solicitud inválida: el prototipo %1 %2 no existe en la empresa %3.")
                    .arg(code)
                    .arg(QLatin1String(what))
                    .arg(company));

    TDbQuery concepts;
    openOnPrototypes(concepts, connection,
                     QStringLiteral("SELECT COD_PROT, COD_CONC FROM NM_PROTO") + ChosenPrototypes, request,
                     company);
    for (concepts.First(); !concepts.Eof(); concepts.Next()) {
        const int payConcept = concepts.FieldByName(QStringLiteral("COD_CONC")).AsInteger();
        const auto prototype = int16_t(concepts.FieldByName(QStringLiteral("COD_PROT")).AsInteger());
        if (prototype == request.CodProH || !m_concepts.contains(payConcept))
            m_concepts.insert(payConcept, prototype);
    }
}

std::optional<int16_t> TRunPrototypes::Of(int codConc) const
{
    const auto found = m_concepts.constFind(codConc);
    return found == m_concepts.cend() ? std::nullopt : std::optional<int16_t>(*found);
}
