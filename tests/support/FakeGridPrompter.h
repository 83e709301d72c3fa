#pragma once

#include "ui/dialogs/GridPrompter.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The Options prompts answered without a dialog, and what they were asked noted. Each answer is
// the next of `answers`; once they run out, what `answering` gives (empty: the user cancels).
class FakeGridPrompter : public tunegrid::GridPrompter {
public:
    QStringList answers;
    std::function<QString(const QString& prompt)> answering;
    // Runs while the prompt is open, before it is answered: the timers and signals go on then.
    std::function<void()> whileOpen;

    QStringList prompts;
    QStringList defaults;
    QList<std::optional<QPoint>> positions;
    QStringList refusals;

    QString askNumber(QWidget*, const QString& prompt, const QString& defaultAnswer,
                      std::optional<QPoint> screenPos) override {
        prompts << prompt;
        defaults << defaultAnswer;
        positions << screenPos;
        if (whileOpen)
            whileOpen();
        if (!answers.isEmpty())
            return answers.takeFirst();
        return answering ? answering(prompt) : QString();
    }
    void refuse(QWidget*, const QString& message) override { refusals << message; }
};
