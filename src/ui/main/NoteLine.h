#pragma once

#include <QLabel>
#include <QTimer>

class QStatusBar;

namespace tunegrid {

// The window's status line, shown only while it has something to say, so that the grid keeps
// its whole height otherwise: a note that lasts while its cause does (the show not sounding
// where it was told to), and short answers to a command, each shown for a while in its place.
// Taller or not, the grid is laid out afresh and nothing of it is covered.
class NoteLine : public QLabel {
    Q_OBJECT
public:
    static constexpr int kFlashMs = 5000;

    explicit NoteLine(QStatusBar& bar);

    void setLasting(const QString& text);
    void flash(const QString& text) { flashFor(text, kFlashMs); }
    // Shown for `ms`, over the lasting note.
    void flashFor(const QString& text, int ms);
    QString lasting() const { return lasting_; }
    // What it shows now; empty while the status line is hidden.
    QString shown() const;

private:
    void present();

    QStatusBar& bar_;
    QString lasting_;
    QString flashed_;
    QTimer flashTimer_;
};

} // namespace tunegrid
