#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <mutex>

// Keeps every message of one logging category, from any thread, for as long as it lives; the
// rest go on to the handler that was there before (Qt Test's). One at a time.
class CategoryLog {
public:
    explicit CategoryLog(const char* category) {
        const std::lock_guard lock(mutex());
        state().category = category;
        state().lines.clear();
        state().previous = qInstallMessageHandler(&handle);
    }
    ~CategoryLog() { qInstallMessageHandler(state().previous); }
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    QStringList lines() const {
        const std::lock_guard lock(mutex());
        return state().lines;
    }
    int count() const { return int(lines().size()); }

private:
    struct State {
        const char* category = nullptr;
        QStringList lines;
        QtMessageHandler previous = nullptr;
    };
    static State& state() {
        static State s;
        return s;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QtMessageHandler previous = nullptr;
        {
            const std::lock_guard lock(mutex());
            if (context.category && std::strcmp(context.category, state().category) == 0) {
                state().lines.append(text);
                return;
            }
            previous = state().previous;
        }
        if (previous)
            previous(type, context, text);
    }
};
