#pragma once

#include "framework/sclientdataset.h"
#include "schema/hoursliststatement.h"

#include <QStringList>

// The hours dataset as the process's data module sets it up: the hours list statement and its eight
// parameters (the four names twice, as the dataset declares them).
inline void SetUpHoursDataSet(SClientDataSet &dataSet, IAppServerProvider &server)
{
    dataSet.RemoteServer = &server;
    dataSet.ProviderName = QStringLiteral("SPrvdrInfo");
    dataSet.SQL = HoursListStatement();
    for (int round = 0; round < 2; ++round) {
        dataSet.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput);
        dataSet.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput);
        dataSet.Params().CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput);
        dataSet.Params().CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput);
    }
    dataSet.BeforeOpen = [](TDataSet &opening) {
        auto &hours = static_cast<SClientDataSet &>(opening);
        hours.SQL.append(HoursListGrouping());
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
