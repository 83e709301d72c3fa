#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A settings file in a fresh temporary folder, never the user's real one.
class TempSettings {
public:
    TempSettings() { QVERIFY2(dir_.isValid(), "no temporary folder"); }
    // The file holds `contents` from the start (nothing is written when they are empty).
    explicit TempSettings(const QByteArray& contents) : TempSettings() {
        if (!contents.isEmpty())
            write(contents);
    }
    QString path() const { return dir_.filePath(QStringLiteral("Tunegrid.ini")); }
    QString dirPath() const { return dir_.path(); }

    void write(const QByteArray& bytes) const {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};
