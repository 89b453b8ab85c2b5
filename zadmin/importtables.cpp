/*
 * Holds the import rules of six tables as data: key, required columns, allowed values and the rows
 * of other tables they refer to. Each function builds its table on the first call and returns the
 * same constant object from then on, so callers may keep the reference. The order of a reference's
 * columns matters, because its message numbers them %1, %2 and so on.
 */
#include "importtables.h"

namespace {

// Built at program start, while the tables are built on first call. The initialiser of a global in
// another source file must not call these functions, as this string may not exist yet.
const QString Company = QStringLiteral("COD_EMPR");

TImportReference CompanyReference()
{
    return {{Company}, QStringLiteral("GN_EMPRE"), QStringLiteral("la empresa %1 no existe en GN_EMPRE")};
}

} // namespace

const TImportTable &HoursTable()
{
    // CAN_ACUM is both in Required and in MayBeEmpty: the header has to name it, but a line may
    // leave it blank. The final true makes the missing employee a warning, whereas a missing
    // company remains a fault.
    static const TImportTable table{
        .Table = QStringLiteral("NM_ACUMU"),
        .Key = {Company, QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("COD_CONC"),
                QStringLiteral("FEC_ACUM")},
        .Required = {QStringLiteral("CAN_ACUM"), QStringLiteral("FEC_INIC"), QStringLiteral("FEC_FINA")},
        .MayBeEmpty = {QStringLiteral("CAN_ACUM")},
        .RangeColumn = QStringLiteral("FEC_ACUM"),
        .References = {CompanyReference(),
                       {{Company, QStringLiteral("COD_EMPL")},
                        QStringLiteral("BI_EMPLE"),
                        QStringLiteral("el empleado %2 no existe en BI_EMPLE de la empresa %1: sus horas no "
                                       "entran en la lista de horas del proceso"),
                        true}}};
    return table;
}

const TImportTable &CompaniesTable()
{
    // No References here: the other tables point to GN_EMPRE, directly or through the prototype,
    // so companies have to be loaded first.
    static const TImportTable table{
        .Table = QStringLiteral("GN_EMPRE"), .Key = {Company}, .Required = {QStringLiteral("NOM_EMPR")}};
    return table;
}

const TImportTable &EmployeesTable()
{
    static const TImportTable table{
        .Table = QStringLiteral("BI_EMPLE"),
        .Key = {Company, QStringLiteral("COD_EMPL")},
        .Required = {QStringLiteral("EST_EMPL")},
        .Allowed = {{QStringLiteral("EST_EMPL"), {QStringLiteral("A"), QStringLiteral("I")}}},
        .References = {CompanyReference()}};
    return table;
}

const TImportTable &PrototypesTable()
{
    static const TImportTable table{.Table = QStringLiteral("NM_TPROT"),
                                    .Key = {Company, QStringLiteral("COD_PROT")},
                                    .Required = {QStringLiteral("NOM_PROT"), QStringLiteral("TIP_PROT")},
                                    .References = {CompanyReference()}};
    return table;
}

const TImportTable &ConceptsTable()
{
    // The key is the whole row, so nothing further is required. The company is checked by way of
    // the prototype, whose lookup includes COD_EMPR. COD_CONC is not looked up in NM_CONCE, so a
    // concept without a name is accepted.
    static const TImportTable table{
        .Table = QStringLiteral("NM_PROTO"),
        .Key = {Company, QStringLiteral("COD_PROT"), QStringLiteral("COD_CONC")},
        .References = {{{Company, QStringLiteral("COD_PROT")},
                        QStringLiteral("NM_TPROT"),
                        QStringLiteral("el prototipo %2 no existe en NM_TPROT de la empresa %1")}}};
    return table;
}

const TImportTable &ConceptNamesTable()
{
    static const TImportTable table{.Table = QStringLiteral("NM_CONCE"),
                                    .Key = {Company, QStringLiteral("COD_CONC")},
                                    .Required = {QStringLiteral("NOM_CONC")},
                                    .References = {CompanyReference()}};
    return table;
}
