#pragma once

#include <QLabel>
#include <QTimer>

namespace tunegrid {

// A line of text along the foot of its parent, over whatever lies there, hidden while it has
// nothing to say: a note that lasts while its cause does (the show not sounding where it was
// told to), and short answers to a command, each shown for a while in its place.
class NoteLine : public QLabel {
    Q_OBJECT
public:
    static constexpr int kFlashMs = 5000;

    explicit NoteLine(QWidget* parent);

    void setLasting(const QString& text);
    void flash(const QString& text);
    QString lasting() const { return lasting_; }
    // What it shows now; empty while hidden.
    QString shown() const { return isHidden() ? QString() : text(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();

    QString lasting_;
    QString flashed_;
    QTimer flashTimer_;
};

} // namespace tunegrid
