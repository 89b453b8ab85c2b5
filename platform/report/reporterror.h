#pragma once

#include "platform/rtl/exception.h"

ZM_DECLARE_EXCEPTION(EReportError, Exception) // a layout that cannot be printed as written
