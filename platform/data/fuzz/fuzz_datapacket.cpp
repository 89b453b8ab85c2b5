#include "platform/data/datapacket.h"

#include <cstddef>
#include <cstdint>

// Any input must decode or raise EDataPacketError; everything else (a crash, a sanitizer report,
// another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TDataPacketLimits limits;
    limits.MaxPacketBytes = 1 << 20;
    try {
        const TDataPacket packet = TDataPacket::Decode(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), limits);
        std::vector<Variant> row;
        for (int i = 0; i < packet.RowCount(); ++i)
            packet.ReadRow(i, row);
    } catch (const EDataPacketError &) {
    }
    return 0;
}
