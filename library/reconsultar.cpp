/*
 * Reopens a dataset with new parameter values, but leaves it open when it already holds the result
 * for those same values. The four public overloads differ only in the dataset type and in whether
 * the caller can force the reopening; all end in ReabrirConValores, which compares, closes,
 * assigns, checks for unset inputs and opens. Values are matched to parameters by position, and an
 * empty or null one leaves its parameter as it was.
 */
#include "ugnlibre.h"

#include "platform/rtl/exception.h"

namespace {

bool SinValor(const Variant &valor)
{
    return rtl::VarIsEmpty(valor) || rtl::VarIsNull(valor);
}

// A value that cannot be compared with the parameter's (a text against a number) differs from it.
bool MismoValor(const Variant &actual, const Variant &nuevo)
{
    try {
        return actual == nuevo;
    } catch (const EVariantError &) {
        return false;
    }
}

// True only when the values given equal the parameters at the same positions, so that the open
// result can be kept. An empty list or a single empty or null element counts as different: passing
// {} therefore reopens with the current parameters.
bool MismosValores(TParams &pParams, const std::vector<Variant> &pValores)
{
    if (pValores.empty())
        return false;
    for (int i = 0; i < int(pValores.size()); ++i) {
        if (SinValor(pValores[i]) || !MismoValor(pParams[i].Value(), pValores[i]))
            return false;
    }
    return true;
}

// Fallback for parameter types that Asignar does not list: here the variant's own type picks the
// setter.
void AsignarPorVariante(TParam &param, const Variant &valor)
{
    switch (valor.Type()) {
    case varSmallint:
        param.SetAsSmallInt(static_cast<int16_t>(valor.AsInteger()));
        break;
    case varInteger:
        param.SetAsInteger(valor.AsInteger());
        break;
    case varDouble:
    case varCurrency:
        param.SetAsFloat(valor.AsDouble());
        break;
    case varDate:
        param.SetAsDateTime(valor.AsDateTime());
        break;
    case varString:
        param.SetAsString(valor.AsString());
        break;
    default: // Boolean, 64-bit integers, arrays
        param.SetValue(valor);
        break;
    }
}

// The parameter's declared type decides the conversion, not the variant's: an integer 5 for an
// ftString parameter is stored as text.
void Asignar(TParam &param, const Variant &valor)
{
    switch (param.DataType()) {
    case ftString:
        param.SetAsString(valor.AsString());
        break;
    case ftSmallint:
        param.SetAsSmallInt(static_cast<int16_t>(valor.AsInteger()));
        break;
    case ftInteger:
    case ftWord:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        param.SetAsInteger(valor.AsInteger());
        break;
    case ftFloat:
    case ftCurrency:
    case ftSingle:
        param.SetAsFloat(valor.AsDouble());
        break;
    case ftDate:
        param.SetAsDate(valor.AsDouble());
        break;
    case ftDateTime:
        param.SetAsDateTime(valor.AsDouble());
        break;
    default:
        AsignarPorVariante(param, valor);
        break;
    }
}

} // namespace

void TDtmGnLibre::ReConsultar(TClientDataSet &pDataSet, std::vector<Variant> pValores)
{
    ReabrirConValores(pDataSet, pDataSet.Params(), pValores, false);
}

void TDtmGnLibre::ReConsultar(TDbQuery &pDataSet, std::vector<Variant> pValores)
{
    ReabrirConValores(pDataSet, pDataSet.Params(), pValores, false);
}

void TDtmGnLibre::ReConsultar(TClientDataSet &pDataSet, std::vector<Variant> pValores, bool pBoForzar)
{
    ReabrirConValores(pDataSet, pDataSet.Params(), pValores, pBoForzar);
}

void TDtmGnLibre::ReConsultar(TDbQuery &pDataSet, std::vector<Variant> pValores, bool pBoForzar)
{
    ReabrirConValores(pDataSet, pDataSet.Params(), pValores, pBoForzar);
}

void TDtmGnLibre::ReabrirConValores(TDataSet &pDataSet, TParams &pParams,
                                    const std::vector<Variant> &pValores, bool pBoForzar)
{
    if (pBoForzar || !pDataSet.Active() || !MismosValores(pParams, pValores)) {
        pDataSet.Close();
        for (int i = 0; i < int(pValores.size()); ++i) {
            if (!SinValor(pValores[i]))
                Asignar(pParams[i], pValores[i]);
        }
        // Checked after the assignments, so an input skipped above passes if it still has an
        // earlier value. Otherwise the exception leaves the dataset closed. Positions are reported
        // from 1: pParams[0] appears as 1.
        for (int i = 0; i < pParams.Count(); ++i) {
            if (pParams[i].ParamType == ptInput && pParams[i].IsNull())
                throw Exception(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                    .arg(i + 1)
                                    .arg(pDataSet.Name()));
        }
        pDataSet.Open();
    }
    // Also done when the reopening was skipped, so the caller starts on the first row either way.
    if (pDataSet.Active() && !pDataSet.IsEmpty())
        pDataSet.First();
}
