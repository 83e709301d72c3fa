#pragma once

#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/grid/TrackEntryTarget.h"

#include <QStringList>

// The editor's questions to the user: no file is ever chosen, and each refusal is noted.
class NotedEditorPrompts : public tunegrid::EditorPrompts {
public:
    QStringList refusals;
    std::optional<QString> chooseMusicFile(QWidget*) override { return std::nullopt; }
    void needLocation(QWidget*) override { refusals << QStringLiteral("location"); }
    void refuse(QWidget*, const QString& why) override { refusals << why; }
};

// Where an editor stores nothing.
class DiscardingEntryTarget : public tunegrid::TrackEntryTarget {
public:
    void storeEntry(const QString&, const QString&, const tunegrid::TrackTrim&) override {}
};
