#pragma once

#include "ui/grid/CellActions.h"

#include <QTest>

// The cell dialogs where nothing may be asked: left clicks and keys only. Any question fails the
// test that runs.
class StrictDialogs : public tunegrid::CellDialogs {
public:
    bool confirmDelete(const QString&) override {
        QTest::qFail("unexpected delete confirmation", __FILE__, __LINE__);
        return false;
    }
    void editEntry(const tunegrid::TrackEntry&, tunegrid::TrackEntryTarget&) override {
        QTest::qFail("unexpected editor", __FILE__, __LINE__);
    }
    tunegrid::ReplaceAnswer confirmReplace(int) override {
        QTest::qFail("unexpected question before replacing entries", __FILE__, __LINE__);
        return tunegrid::ReplaceAnswer::Cancel;
    }
};
