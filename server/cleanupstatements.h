#pragma once

#include "platform/rtl/variant.h"
#include "server/servercontext.h"

// EjecutarSQL: runs one of the three cleanup deletes the library sends (error-log detail, error-log
// header, process registry), recognised after collapsing blanks, with the request's values bound in
// order. The values must be the caller's own: one of the user's companies, an open session of the
// user, the user, and the program of the session (any program the server knows while the
// connection has not logged a program in). Result 0 on success; 1 with the reason in error.
int EjecutarCleanupStatement(const TCallContext &context, const Variant &request, QString &error);
