#pragma once

#include "core/TrackEntry.h"
#include "ui/grid/CellActions.h"
#include "ui/grid/TrackEntryTarget.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <functional>

// The cell handler's questions answered without a dialog, and each one noted. By default the
// user says No to a delete, cancels the editor and cancels before a drop replaces entries; a
// test sets the answers it needs. Made with NothingAsked, any question fails the test that runs
// (left clicks and keys only).
class FakeCellDialogs : public tunegrid::CellDialogs {
public:
    enum Mode { Answering, NothingAsked };
    explicit FakeCellDialogs(Mode mode = Answering) : mode_(mode) {}

    std::function<bool(const QString& text)> deleteAnswer = [](const QString&) { return false; };
    // Plays the user's part in the editor; empty: the user cancels.
    std::function<void(tunegrid::TrackEntryTarget&)> editor;
    std::function<tunegrid::ReplaceAnswer(int count)> replaceAnswer = [](int) {
        return tunegrid::ReplaceAnswer::Cancel;
    };

    QStringList deleteTexts;
    QList<tunegrid::TrackEntry> editedEntries;
    QList<int> replaceCounts;

    bool confirmDelete(const QString& text) override {
        if (mode_ == NothingAsked)
            QTest::qFail("unexpected delete confirmation", __FILE__, __LINE__);
        deleteTexts << text;
        return deleteAnswer(text);
    }
    void editEntry(const tunegrid::TrackEntry& entry, tunegrid::TrackEntryTarget& target) override {
        if (mode_ == NothingAsked)
            QTest::qFail("unexpected editor", __FILE__, __LINE__);
        editedEntries << entry;
        if (editor)
            editor(target);
    }
    tunegrid::ReplaceAnswer confirmReplace(int count) override {
        if (mode_ == NothingAsked)
            QTest::qFail("unexpected question before replacing entries", __FILE__, __LINE__);
        replaceCounts << count;
        return replaceAnswer(count);
    }

private:
    Mode mode_;
};
