#pragma once

#include <QString>
#include <exception>

// The platform's general exception: carries the message that reaches the user.
// Subclasses let callers tell conversion errors from others (EsFecha relies on that).
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : Message(std::move(message)), m_utf8(Message.toUtf8()) {}
    const char *what() const noexcept override { return m_utf8.constData(); }

    QString Message;

private:
    QByteArray m_utf8;
};

#define ZM_DECLARE_EXCEPTION(Name, Base)                                                                     \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    };

ZM_DECLARE_EXCEPTION(EConvertError, Exception)             // text/number/date conversions
ZM_DECLARE_EXCEPTION(EVariantError, Exception)             // variant operations
ZM_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError) // a variant that cannot become the asked type
ZM_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError) // a variant value outside the target range
ZM_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError) // array index outside the bounds
ZM_DECLARE_EXCEPTION(EMathError, Exception)
ZM_DECLARE_EXCEPTION(EZeroDivide, EMathError) // floating-point division by zero
ZM_DECLARE_EXCEPTION(EInvalidOp, EMathError)  // 0/0, NaN in a conversion
ZM_DECLARE_EXCEPTION(EOverflow, EMathError)
ZM_DECLARE_EXCEPTION(EIntError, Exception)
ZM_DECLARE_EXCEPTION(EDivByZero, EIntError) // integer division by zero
ZM_DECLARE_EXCEPTION(ERangeError, EIntError)
ZM_DECLARE_EXCEPTION(EInOutError, Exception) // file I/O
