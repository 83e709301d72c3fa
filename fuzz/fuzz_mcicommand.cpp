// The media command strings take any text without harm: the parser accepts only what it can give
// back word for word, a path put into command form always comes back as the same path, and the
// strings reach an engine only as calls it can trust (a plain lower-case alias, a local file).
#include "FuzzCheck.h"
#include "playback/BlankFreePath.h"
#include "playback/MciCommand.h"
#include "playback/MciCommands.h"
#include "playback/MediaEngine.h"

#include <QString>
#include <QUrl>

#include <fuzzer/FuzzedDataProvider.h>

using namespace tunegrid;

namespace {

bool plainAlias(const QString& alias) {
    if (alias.isEmpty() || alias.size() > 64 || alias != alias.toLower())
        return false;
    for (QChar c : alias)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

QString spelledOut(const MciCommand& cmd) {
    switch (cmd.verb) {
    case MciCommand::Verb::Open:
        return QStringLiteral("open %1 type mpegvideo alias %2").arg(cmd.uri, cmd.alias);
    case MciCommand::Verb::Play:
        return QStringLiteral("play ") + cmd.alias;
    case MciCommand::Verb::Stop:
        return QStringLiteral("stop ") + cmd.alias;
    case MciCommand::Verb::Pause:
        return QStringLiteral("pause ") + cmd.alias;
    case MciCommand::Verb::Resume:
        return QStringLiteral("resume ") + cmd.alias;
    case MciCommand::Verb::CloseAll:
        return QStringLiteral("close all");
    case MciCommand::Verb::StatusMode:
        return QStringLiteral("status %1 mode").arg(cmd.alias);
    case MciCommand::Verb::StatusPosition:
        return QStringLiteral("status %1 position").arg(cmd.alias);
    case MciCommand::Verb::StatusLength:
        return QStringLiteral("status %1 length").arg(cmd.alias);
    }
    return {};
}

// Checks every call the command strings make of it, and answers as an engine with one device
// open might.
class CheckingEngine final : public MediaEngine {
public:
    int calls = 0;
    int open(const QString& alias, const QString& fileUri, const QString& localPath) override {
        device(alias);
        const QUrl url(fileUri);
        FUZZ_CHECK(url.isLocalFile() && url.host().isEmpty() && localPath.startsWith(u'/'));
        return MediaAliasInUse;
    }
    int play(const QString& alias) override { return device(alias); }
    int stop(const QString& alias) override { return device(alias); }
    int pause(const QString& alias) override { return device(alias); }
    int resume(const QString& alias) override { return device(alias); }
    int pauseAt(const QString& alias, qint64) override { return device(alias); }
    int closeAll() override {
        ++calls;
        return MediaOk;
    }
    int deviceId(const QString& alias) override { return device(alias) == MediaOk ? 1 : 0; }
    std::optional<MediaMode> mode(const QString& alias) override {
        return device(alias) == MediaOk ? std::optional(MediaMode::Paused) : std::nullopt;
    }
    std::optional<qint64> positionMs(const QString& alias) override {
        return device(alias) == MediaOk ? std::optional<qint64>(123456789) : std::nullopt;
    }
    std::optional<qint64> lengthMs(const QString& alias) override {
        return device(alias) == MediaOk ? std::optional<qint64>(kUnknownLength) : std::nullopt;
    }
    void setEndListener(std::function<void()>) override {}
    void prepareNext(const QString&) override {}
    void warmUp(const QStringList&) override {}
    void setVolume(double) override {}
    std::optional<StereoLevel> levels() override { return std::nullopt; }
    void setTrackGain(const QString&, const TrackGain&) override {}
    void setTrim(const QString&, const TrackTrim&) override {}
    int fadeOut(const QString& alias, int) override { return device(alias); }
    bool fadeHeard(const QString&) override { return true; }
    void setSegue(int) override {}
    void setOutputDevice(const QString&) override {}
    int preListen(const QString&, const QString&, const tunegrid::TrackTrim&) override {
        return tunegrid::MediaNoDevice;
    }
    void stopPreListen() override {}
    std::optional<qint64> preListenPositionMs() override { return std::nullopt; }
    void setPreListenOutput(const QString&) override {}
    void setPreListenVolume(double) override {}

private:
    int device(const QString& alias) {
        ++calls;
        FUZZ_CHECK(plainAlias(alias));
        return alias == u"mp3play" ? MediaOk : MediaNoDevice;
    }
};

// Through the engine's command strings: a string the parser refuses reaches no engine, and a
// reply never outgrows its room.
void throughCommands(const QString& text, int parsed) {
    CheckingEngine engine;
    MciCommands strings(engine);
    QString reply = QStringLiteral("stale");
    const int result = strings.mciSendString(text, &reply, 8);
    FUZZ_CHECK(reply.size() < 8);
    if (parsed != MediaOk) {
        FUZZ_CHECK(result == parsed && engine.calls == 0 && reply.isEmpty());
        return;
    }
    FUZZ_CHECK(engine.calls == 1);
}

void anyText(const QString& text) {
    MciCommand cmd;
    const int result = MciCommand::parse(text, &cmd);
    FUZZ_CHECK(result == MediaOk || result == MediaUnknownCommand || result == MediaBadArgument);
    throughCommands(text, result);
    if (result != MediaOk)
        return;
    if (cmd.verb == MciCommand::Verb::CloseAll) {
        FUZZ_CHECK(cmd.alias.isEmpty());
    } else {
        FUZZ_CHECK(plainAlias(cmd.alias));
    }
    if (cmd.verb == MciCommand::Verb::Open) {
        // Only a local file, never another scheme, a host, a query or a fragment.
        const QUrl url(cmd.uri);
        FUZZ_CHECK(url.isLocalFile() && url.host().isEmpty());
        FUZZ_CHECK(!url.hasQuery() && !url.hasFragment());
        FUZZ_CHECK(cmd.localPath.startsWith(u'/'));
        FUZZ_CHECK(!cmd.uri.contains(u' '));
    }
    // What was accepted, said again in the plainest words, means the same.
    MciCommand again;
    FUZZ_CHECK(MciCommand::parse(spelledOut(cmd), &again) == MediaOk);
    FUZZ_CHECK(again.verb == cmd.verb && again.alias == cmd.alias && again.uri == cmd.uri &&
               again.localPath == cmd.localPath);
}

void anyPath(QString path) {
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    // A path is a sequence of non-NUL bytes; what the file system cannot hold is out of scope.
    if (path.contains(QChar(0)))
        return;
    const QString uri = commandUri(path);
    if (uri.isEmpty())
        return;
    for (QChar c : uri)
        FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\'');
    MciCommand cmd;
    const QString text = QStringLiteral("open %1 type mpegvideo alias mp3play").arg(uri);
    FUZZ_CHECK(MciCommand::parse(text, &cmd) == MediaOk);
    FUZZ_CHECK(cmd.verb == MciCommand::Verb::Open && cmd.alias == u"mp3play");
    // Repeated slashes name the same file as one.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    if (cmd.localPath != path)
        std::fprintf(stderr, "path \"%s\" came back as \"%s\"\n", qPrintable(path),
                     qPrintable(cmd.localPath));
    FUZZ_CHECK(cmd.localPath == path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool asPath = in.ConsumeBool();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (asPath)
        anyPath(text);
    else
        anyText(text);
    return 0;
}
