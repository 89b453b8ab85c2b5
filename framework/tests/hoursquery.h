#pragma once

#include "framework/sclientdataset.h"

#include <QStringList>

// The hours list statement with its two dialect blocks, and its eight parameters (the four names
// twice, as the hours dataset declares them).
inline QStringList HoursSQL()
{
    const QStringList body{
        QStringLiteral("FROM   NM_ACUMU a, BI_EMPLE b"), QStringLiteral("where  a.COD_EMPR = b.COD_EMPR"),
        QStringLiteral("  and  a.COD_EMPL = b.COD_EMPL"),
        QStringLiteral("  and  a.COD_CONC in (SELECT COD_CONC from NM_PROTO c where a.COD_EMPR = c.COD_EMPR "
                       "and (COD_PROT = :P_COD_PROH or COD_PROT = :P_COD_PROS))"),
        QStringLiteral("  and  (a.FEC_ACUM >= :P_FEC_INIC and a.FEC_ACUM <= :P_FEC_FINA)")};
    return QStringList{
               QStringLiteral("{IF MSSQL}"),
               QStringLiteral("SELECT a.COD_EMPL, b.APE_EMPL, b.NOM_EMPL, NRO_CONT, a.COD_CONC,SUM(CAN_ACUM) "
                              "CAN_ACUM,  FEC_INIC, FEC_FINA, b.REL_EMPL")} +
           body +
           QStringList{QStringLiteral("{FI}"), QStringLiteral("{IF ORA}"),
                       QStringLiteral(
                           "SELECT a.COD_EMPL, b.APE_EMPL, b.NOM_EMPL, NRO_CONT, CAST(a.COD_CONC AS "
                           "NUMBER(5)) COD_CONC, SUM(CAN_ACUM) CAN_ACUM,  FEC_INIC, FEC_FINA, b.REL_EMPL")} +
           body + QStringList{QStringLiteral("{FI}"), QString()};
}

inline void SetUpHoursDataSet(SClientDataSet &dataSet, IAppServerProvider &server)
{
    dataSet.RemoteServer = &server;
    dataSet.ProviderName = QStringLiteral("SPrvdrInfo");
    dataSet.SQL = HoursSQL();
    for (int round = 0; round < 2; ++round) {
        dataSet.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput);
        dataSet.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput);
        dataSet.Params().CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput);
        dataSet.Params().CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput);
    }
    dataSet.BeforeOpen = [](TDataSet &opening) {
        auto &hours = static_cast<SClientDataSet &>(opening);
        hours.SQL.append(
            QStringLiteral(" GROUP BY a.COD_EMPL, APE_EMPL, NOM_EMPL, NRO_CONT, COD_CONC, FEC_INIC, "
                           "FEC_FINA, REL_EMPL "));
        hours.SQL.append(QStringLiteral(" ORDER BY a.COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA"));
    };
}

inline void SetHoursParameters(SClientDataSet &dataSet, int16_t ordinary, int16_t overtime, TDateTime from,
                               TDateTime to)
{
    dataSet.Params().ParamByName(QStringLiteral("P_COD_PROH")).SetAsSmallInt(ordinary);
    dataSet.Params().ParamByName(QStringLiteral("P_COD_PROS")).SetAsSmallInt(overtime);
    dataSet.Params().ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDate(from);
    dataSet.Params().ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDate(to);
}
