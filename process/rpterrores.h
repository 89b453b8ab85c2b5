#pragma once

#include "platform/report/report.h"

class TDataSet;

// RptErrores of the hours data module: the company header from "QryGnEmpre" (the process form's
// company dataset), one band with the GN_DLOGE rows of the run from "QryGnDloge", and the footer.
// pRptErroresGetValue answers the variables; what it leaves keeps the report's own value.
TReport CrearRptErroresNmPcaht(TDataSet &pQryGnDloge, TDataSet &pQryGnEmpre,
                               TReportGetValue pRptErroresGetValue);
