#pragma once

#include "platform/data/fieldtype.h"
#include "platform/rtl/variant.h"

#include <QObject>
#include <functional>

class TDataSet;

enum TProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned; // TProviderFlag bits

enum TAutoRefreshFlag { arNone, arAutoInc, arDefault };

// One column of its dataset's current record. Owned by the dataset (its QObject parent).
//
// Reading: Value() gives the current record's value typed by DataType() (Smallint for ftSmallint,
// Integer for the 32-bit kinds, Int64 for ftLargeint and ftLongWord, Double for the floating and BCD
// kinds, Currency, Date for the date and time kinds, Boolean, String for the text and blob kinds, any
// Variant for ftVariant). Without a current record (closed or empty dataset) it is Null.
//
// Writing: only in Edit or Insert state (else EDatabaseError "Dataset not in edit or insert mode"),
// and not to a ReadOnly field ("Field '<name>' cannot be modified"). The value is converted to the
// field's type first (conversion errors are the Variant's); texts longer than Size() are cut to
// Size() characters silently, as the platform does (memos and blobs are not cut). Then OnValidate
// runs with the new value already visible through the field; if it raises, the field keeps its old
// value and the exception propagates. Then OnChange runs and data sources are told.
class TField : public QObject
{
    Q_OBJECT
public:
    TField(TDataSet *dataSet, const QString &fieldName, TFieldType type, int size, bool required);

    TDataSet &DataSet() const { return *m_dataSet; }
    const QString &FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    int Index() const { return m_index; } // position in the dataset's Fields()
    QString DisplayName() const { return DisplayLabel.isEmpty() ? m_fieldName : DisplayLabel; }
    bool IsAutoIncrement() const { return m_type == ftAutoInc || AutoGenerateValue == arAutoInc; }

    Variant Value() const;
    Variant OldValue() const; // the value before the pending change of this record (cached updates)
    bool IsNull() const;
    QString AsString() const; // "" for null
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    rtl::Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    Variant AsVariant() const { return Value(); }

    void SetValue(const Variant &value);
    void SetAsString(const QString &value) { SetValue(Variant(value)); }
    void SetAsInteger(int32_t value) { SetValue(Variant(value)); }
    void SetAsLargeInt(int64_t value) { SetValue(Variant(value)); }
    void SetAsFloat(double value) { SetValue(Variant(value)); }
    void SetAsCurrency(rtl::Currency value) { SetValue(Variant(value)); }
    void SetAsDateTime(TDateTime value) { SetValue(Variant::FromDate(value)); }
    void SetAsBoolean(bool value) { SetValue(Variant(value)); }
    void SetAsVariant(const Variant &value) { SetValue(value); }
    void Clear() { SetValue(Variant::Null()); }

    // Converts a value to this field's type and size as the record would store it (Null stays Null).
    Variant Coerce(const Variant &value) const;

    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    QString DisplayLabel;
    QString Origin;
    int Tag = 0;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    TAutoRefreshFlag AutoGenerateValue = arNone;
    std::function<void(TField &)> OnValidate;
    std::function<void(TField &)> OnChange;

private:
    friend class TDataSet;

    TDataSet *m_dataSet;
    QString m_fieldName;
    TFieldType m_type;
    int m_size;
    int m_index = -1;
    bool m_persistent = false;
};
