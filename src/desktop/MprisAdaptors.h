#pragma once

#include "desktop/MprisControl.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace tunegrid {

// The two MPRIS interfaces, written out by hand. Both sit on one object at
// /org/mpris/MediaPlayer2; they read the program's state through MprisControl when asked.

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRootAdaptor(QObject* object, MprisControl& control);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Tunegrid"); }
    QString desktopEntry() const { return QStringLiteral("tunegrid"); }
    // Nothing can be opened from outside (OpenUri does nothing), so both lists are empty.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    MprisControl& control_;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    // `announce` runs before and after Stop, Next, the pause methods and a volume write: a track
    // that started since the last watch tick is announced before its end is, and the change at
    // once.
    MprisPlayerAdaptor(QObject* object, MprisControl& control, std::function<void()> announce);

    QString playbackStatus() const;
    QVariantMap metadata() const;
    // Tunegrid has no speed control: a fixed rate, writes ignored.
    double rate() const { return 1.0; }
    void setRate(double) {}
    // The volume knob as a fraction; a write turns the knob.
    double volume() const;
    void setVolume(double volume);
    // The open track's time played in microseconds, asked of the media service at each read.
    qlonglong position() const;
    bool canGoNext() const { return true; }
    // A track is open, playing or paused (Play and PlayPause have something to act on).
    bool canPlay() const;
    bool canPause() const { return true; }
    bool canControl() const { return true; }
    bool no() const { return false; }

public Q_SLOTS:
    // Stop and Next both run Stop Playing, which starts the next queued track.
    void Stop();
    void Next();
    // Pause holds the playing track, Play resumes the paused one, PlayPause does whichever
    // applies. With no track open they do nothing: the cells, not the desktop, pick what plays.
    void Pause();
    void PlayPause();
    void Play();
    // Tunegrid cannot go back, seek or open a location from outside.
    void Previous() {}
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    // Runs `action` between two announcements.
    void announced(const std::function<void()>& action);

    MprisControl& control_;
    std::function<void()> announce_;
};

} // namespace tunegrid
