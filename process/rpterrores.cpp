#include "process/rpterrores.h"

#include "library/rpterroreslayout.h"

TReport CrearRptErroresNmPcaht(TDataSet &pQryGnDloge, TDataSet &pQryGnEmpre,
                               TReportGetValue pRptErroresGetValue)
{
    TReport reporte = CrearRptErrores({QStringLiteral("QryGnDloge")});
    reporte.SetDataSet(QStringLiteral("QryGnDloge"), &pQryGnDloge);
    reporte.SetDataSet(QStringLiteral("QryGnEmpre"), &pQryGnEmpre);
    // Names that begin with a blank are the groups' headings.
    reporte.Variables = {
        {QStringLiteral(" Globales"), Variant()},        {QStringLiteral("gStCodUsua"), Variant()},
        {QStringLiteral("gStDateFormat"), Variant()},    {QStringLiteral("gStNomProg"), Variant()},
        {QStringLiteral("gStRptDefinicion"), QString()}, {QStringLiteral("gStTituloReporte"), QString()},
        {QStringLiteral(" Reporte"), Variant()},         {QStringLiteral("gSmCodEmpr"), Variant()}};
    reporte.OnGetValue = std::move(pRptErroresGetValue);
    return reporte;
}
