// Any bytes as the session file: decoding never fails in any other way than by refusing, and a
// state it accepts is written back as a file that reads as the same state and is written again
// as the same bytes.
#include "FuzzCheck.h"
#include "core/SessionState.h"

using namespace tunegrid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<SessionState> state = decodeSession(bytes);
    if (!state)
        return 0;
    FUZZ_CHECK(!state->playing || !state->playing->entry.Location.isEmpty());
    FUZZ_CHECK(state->queue.size() <= kMaxSessionQueue);

    const QByteArray once = encodeSession(*state);
    const std::optional<SessionState> again = decodeSession(once);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *state);
    FUZZ_CHECK(encodeSession(*again) == once);
    return 0;
}
