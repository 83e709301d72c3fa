// Reading and writing a full settings file (32768 entries, the whole 16-bit index range) against
// the raw cost of the same bytes: one read into a buffer, and one write of a buffer of that size
// with flush and rename.
#include "core/AtomicFile.h"
#include "core/Settings.h"

#include "BenchReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace tunegrid;

namespace {

// Runs work the given number of times, timing each run on its own, and returns the median in
// milliseconds, so that one slow run does not move the figure.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return benchreport::median(times);
}

} // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("Tunegrid.ini"));
    Settings settings(path);

    Model model;
    // Sizing to the maximum index plus one fills every index from zero up, which is the whole
    // 32768-entry range.
    model.Tracks.resize(GridState::kMaxTrackIndex + 1);
    for (int n = 0; n < model.Tracks.size(); ++n) {
        // The number is padded to five digits and the text then padded with 'x' to 80 characters,
        // so every location has the same length; the check after the timings relies on that
        // length.
        model.Tracks[n].Location =
            QStringLiteral("/home/someone/Music/Some Artist/Some Album (Deluxe)/%1 - Track.flac")
                .arg(n, 5, 10, QLatin1Char('0'))
                .leftJustified(80, u'x');
        model.Tracks[n].Description =
            QStringLiteral("Track %1 by Some Artist").arg(n).leftJustified(40, u'.');
    }
    const Placement placement{6000, 1200, 900, 9000};
    // The file must exist before any timing, because its size is reported and its bytes become the
    // raw baseline.
    if (!settings.SaveSettings(model, placement))
        return 1;

    QFile file(path);
    const qint64 size = file.size();
    const int runs = 15;

    QByteArray buffer;
    // Each run replaces buffer, so after the loop it holds the file's bytes, which the raw write
    // then uses as its payload.
    const double rawRead = medianMs(runs, [&] {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            buffer = f.readAll();
    });
    const QString rawPath = dir.filePath(QStringLiteral("raw.bin"));
    // The raw write goes to a separate file, so the settings file that the timed read uses stays
    // as saved.
    const double rawWrite = medianMs(runs, [&] { writeFileAtomically(rawPath, buffer, nullptr); });

    TrackList tracks;
    // tracks is filled again on each run; after the loop it holds the last read, which the check
    // below inspects.
    const double read = medianMs(runs, [&] { settings.ReadTrackTable(tracks); });
    const double write = medianMs(runs, [&] { settings.SaveSettings(model, placement); });

    // A read that stopped early or cut a location short would make the timing meaningless, so the
    // bench fails instead of reporting it.
    if (lastIndex(tracks) != GridState::kMaxTrackIndex || tracks.last().Location.size() != 80) {
        std::fprintf(stderr, "bench_settings: the table did not read back whole\n");
        return 1;
    }

    std::printf("settings file: %lld bytes, %d entries\n", size, int(model.Tracks.size()));
    std::printf("%-28s %10s %10s %8s\n", "", "median ms", "raw ms", "ratio");
    // The ratio is the median over the raw median: for example, 10 ms against 2.5 ms gives 4.00,
    // which meets the goal of at most 5.
    std::printf("%-28s %10.2f %10.2f %8.2f  (goal <= 5)\n", "ReadTrackTable vs read", read, rawRead,
                read / rawRead);
    std::printf("%-28s %10.2f %10.2f %8.2f  (goal <= 5)\n", "SaveSettings vs write+rename", write,
                rawWrite, write / rawWrite);
    const std::string entries = std::to_string(model.Tracks.size()) + " entries";
    benchreport::result("ReadTrackTable, " + entries, read, "ms", rawRead, "ratio <= 5",
                        read / rawRead <= 5, "baseline: reading the same bytes");
    benchreport::result("SaveSettings, " + entries, write, "ms", rawWrite, "ratio <= 5",
                        write / rawWrite <= 5, "baseline: writing + renaming the same bytes");
    return 0;
}
