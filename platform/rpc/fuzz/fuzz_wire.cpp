#include "platform/rpc/wire.h"

#include <cstddef>
#include <cstdint>

// The input is a byte stream as a peer would send it: every frame must decode or raise ERpcError;
// anything else (a crash, a sanitizer report, another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TWireLimits limits;
    limits.MaxFrameBytes = 1 << 20;
    QByteArray stream(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        while (const std::optional<QByteArray> payload = wire::TakeFrame(stream, limits)) {
            const TRpcMessage message = wire::DecodePayload(*payload, limits);
            wire::EncodeFrame(message, limits);
        }
    } catch (const ERpcError &) {
    }
    return 0;
}
