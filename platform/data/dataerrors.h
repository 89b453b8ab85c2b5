#pragma once

#include "platform/rtl/exception.h"

ZM_DECLARE_EXCEPTION(EDatabaseError, Exception)   // dataset states, fields, parameters
ZM_DECLARE_EXCEPTION(EListError, Exception)       // index outside a list
ZM_DECLARE_EXCEPTION(EDataPacketError, Exception) // a data packet that cannot be read
