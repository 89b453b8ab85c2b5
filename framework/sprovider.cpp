/*
 * Copies a local dataset into a packet, field definitions first, then every record by position.
 */
#include "framework/sprovider.h"

#include "platform/data/dataerrors.h"
#include "platform/data/field.h"

TDataPacket SProvider::GetRecords(const QString &, const TParams &, const QString &)
{
    // A QPointer is null both before a dataset is set and after that dataset is destroyed.
    if (!m_dataSet)
        throw EDatabaseError(objectName() + QStringLiteral(": Missing DataSet property"));
    // The dataset stays open afterwards, so a later call does not reopen it.
    if (!m_dataSet->Active())
        m_dataSet->Open();
    TFieldDefs defs;
    for (const TField *field : m_dataSet->Fields())
        defs.Add(TFieldDef{field->FieldName(), field->DataType(), field->Size(), field->Required});
    TDataPacket packet(defs);
    std::vector<Variant> row(size_t(m_dataSet->FieldCount()));
    for (int record = 0; record < m_dataSet->RecordCount(); ++record) {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            row[size_t(i)] = m_dataSet->RecordValue(record, i);
        packet.AppendRow(row);
    }
    return packet;
}
