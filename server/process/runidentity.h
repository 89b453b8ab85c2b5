#pragma once

#include <QString>
#include <cstdint>

// Whose run it is: the keys the progress registry and the error log rows carry.
struct TRunIdentity
{
    int16_t CodEmpr = 0;
    int32_t SessionId = 0;
    QString CodUsua;
    QString CodProg; // at most 8 characters, as the tables hold it
};
