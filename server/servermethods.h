#pragma once

#include "platform/rtl/variant.h"
#include "server/servercontext.h"

#include <QList>

// The remote methods of the application server, called by name (without regard to case) with
// their by-reference arguments. The context is the caller's session; ProgramLogin sets its company
// and program, SetEmpresaActual (one argument, the company code) switches to another of the user's
// companies: answers 0, or raises when the code is not one of them and the company stays.
class TServerMethods
{
public:
    explicit TServerMethods(TCallContext &context) : m_context(context) {}

    // Exception for an unknown method or a wrong number of arguments.
    Variant Call(const QString &name, QList<Variant> &args);

private:
    Variant programLogin(const Variant &login, QString &error);
    Variant setEmpresaActual(const Variant &company);
    Variant generic(Variant &request, Variant &answer);
    Variant buscarPathProgramaArreglo(const Variant &programs, const Variant &userCode, Variant &answer);
    Variant diviPol(const Variant &codes, Variant &answer, QString &error);

    TCallContext &m_context;
};
