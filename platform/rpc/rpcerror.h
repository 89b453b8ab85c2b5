#pragma once

#include "platform/rtl/exception.h"

// A remote call that failed: a refused or malformed message, the server's error text, a lost
// connection or a timeout. The message is the text that reaches the user.
ZM_DECLARE_EXCEPTION(ERpcError, Exception)
