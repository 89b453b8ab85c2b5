#pragma once

#include "platform/report/report.h"

#include <QStringList>

class TDataSet;

// The error report of a run as the suite files it, on US Letter with 10 mm margins, in Arial:
// - page header: the company's logo, name and tax number from "QryGnEmpre", the report's title and
//   definition, and page, date and time;
// - one data band per log dataset, in the order given: each row one full-width text that grows and
//   may split across pages, formatting tags allowed, odd lines shaded grey;
// - page footer: the program and the user.
// The caller registers the datasets and declares the variables.
TReport CrearRptErrores(const QStringList &pSlDatosLog);

// The general library's report: the client log "CdsRptErrores", then the database log "QryGnDloge".
TReport CrearRptErroresGnLibre(TDataSet &pCdsRptErrores, TDataSet &pQryGnDloge, TDataSet &pQryGnEmpre);
