// Any bytes as the settings file: reading never fails, and what it yields is a state the
// program can run in. The document itself reads its own output the same way.
#include "FuzzCheck.h"
#include "SettingsFuzzing.h"
#include "core/GridState.h"
#include "core/ProfileDocument.h"

using namespace tunegrid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString& path = fuzzSettingsPath();
    FUZZ_CHECK(writeWhole(path, bytes));

    const StoredState s = readAll(Settings(path));
    const GridState& g = s.model.Grid;
    FUZZ_CHECK(g.Rows >= 1 && g.Columns >= 1 && g.pageSize() <= GridState::kMaxPageSize);
    FUZZ_CHECK(g.CurrentColumn >= 0 && g.CurrentColumn <= GridState::kMaxCurrentColumn);
    FUZZ_CHECK(int(g.CurrentColumn) * g.Rows + g.pageSize() - 1 <= GridState::kMaxTrackIndex);
    FUZZ_CHECK(s.model.Playback.Volume >= 0 && s.model.Playback.Volume <= 100);
    FUZZ_CHECK(!s.model.Tracks.isEmpty() && s.model.Tracks.size() <= GridState::kMaxTrackIndex + 1);
    // The table ends at its last entry with a track (entry 0 always exists).
    FUZZ_CHECK(s.model.Tracks.size() == 1 || s.model.Tracks.back().hasTrack());
    for (const TrackEntry& e : s.model.Tracks) {
        FUZZ_CHECK(!e.Location.contains(u'\n') && !e.Description.contains(u'\n'));
        FUZZ_CHECK(e.hasTrack() || e.Description.isEmpty());
    }

    // The document's own output is a fixed point: written again it does not change. The one
    // exception is a line that itself ends in a carriage return: written with its line feed,
    // the pair reads as one line end, so such a carriage return goes at the next writing.
    const QByteArray once = ProfileDocument::fromBytes(bytes).toBytes();
    const QByteArray twice = ProfileDocument::fromBytes(once).toBytes();
    FUZZ_CHECK(withoutCarriageReturnsAtLineEnds(twice) == withoutCarriageReturnsAtLineEnds(once));
    return 0;
}
