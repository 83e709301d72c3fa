#pragma once

#include "core/TrackEntry.h"
#include "playback/LoudnessScanner.h"
#include "ui/grid/TrackEntryTarget.h"
#include "ui/grid/TrimEdit.h"
#include "ui/grid/TrimListen.h"

#include <QDialog>

#include <memory>
#include <optional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace tunegrid {

class PreListenControl;

// The editor's conversations with the user beyond its own window; tests answer them.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    // The full path of the chosen file, or nothing when the user cancels.
    virtual std::optional<QString> chooseMusicFile(QWidget* parent) = 0;
    // Tells the user that Store needs a location.
    virtual void needLocation(QWidget* parent) = 0;
    // Tells the user why Store or Listen did nothing (a trim point that cannot be, a Listen
    // while a track plays).
    virtual void refuse(QWidget* parent, const QString& why) = 0;
};

// The real open-file dialog and message box.
class DialogEditorPrompts : public EditorPrompts {
public:
    std::optional<QString> chooseMusicFile(QWidget* parent) override;
    void needLocation(QWidget* parent) override;
    void refuse(QWidget* parent, const QString& why) override;
};

// "Music Files" and its four patterns, the dialog's only filter.
QString musicFilesFilter();
// Sets up an open-file dialog for one music file: title, the one filter (matched without
// regard to letter case), one existing file.
void setUpMusicFileDialog(QFileDialog& dialog);
// The message box Store shows without a location, ready to be shown.
std::unique_ptr<QMessageBox> makeNeedLocationBox(QWidget* parent);
// The message box that says why Store or Listen did nothing.
std::unique_ptr<QMessageBox> makeRefusalBox(QWidget* parent, const QString& why);

// What the editor says of a file's loudness, from the scanner's state and measurement.
QString loudnessSummary(LoudnessScanner::State state,
                        const std::optional<LoudnessMeasure>& measure);

// What the editor's trim points use beyond the editor: the file's length, to check them, the
// Listen, and pre-listen. Any may be missing: without a length the points are not checked
// against it, without a listener the points' Listen does nothing, and without pre-listen the
// location's Listen is disabled. With a pre-listen output set, the points' Listen go there.
struct TrimTools {
    TrackLengths* lengths = nullptr;
    TrimListener* listener = nullptr;
    PreListenControl* preListen = nullptr;
};

// "Tunegrid Track Entry Editor": edits the location, description and trim of one track.
class frmEditTrackEntry : public QDialog {
    Q_OBJECT
public:
    frmEditTrackEntry(QWidget* mainWindow, TrackEntryTarget& target, EditorPrompts& prompts);
    ~frmEditTrackEntry() override;

    void setEntry(const TrackEntry& entry);
    // Shows the stored file's loudness from `scanner` (kept up to date while the editor is
    // open); without one, nothing is shown.
    void setLoudnessSource(LoudnessScanner* scanner);
    void setTrimTools(const TrimTools& tools);

    QLabel* label1() const { return Label1_; }
    QLabel* label2() const { return Label2_; }
    QLineEdit* locationBox() const { return txtMP3Location_; }
    QLineEdit* descriptionBox() const { return txtMP3Description_; }
    QPushButton* browseButton() const { return cmdBrowse_; }
    QPushButton* storeButton() const { return cmdUpdate_; }
    QPushButton* cancelButton() const { return cmdCancel_; }
    QLabel* loudnessLabel() const { return lblLoudness_; }
    QLineEdit* trimStartBox() const { return txtTrimStart_; }
    QLineEdit* trimEndBox() const { return txtTrimEnd_; }
    QPushButton* listenStartButton() const { return cmdListenStart_; }
    QPushButton* listenEndButton() const { return cmdListenEnd_; }
    // Pre-listens to the location's file, trimmed as the points say, from its start.
    QPushButton* listenLocationButton() const { return cmdListenLocation_; }
    // What pre-listen can do here now, or why it cannot.
    QLabel* preListenLabel() const { return lblPreListen_; }

    // Closing, however it happens, stops a Listen still sounding.
    void done(int result) override;

public Q_SLOTS:
    void cmdBrowse_Click();
    void cmdUpdate_Click();
    void cmdCancel_Click();
    void listen(TrimPoint which);
    void listenLocation();

protected:
    // While its pre-listen sounds, Left and Right move it and Escape stops it, whichever of the
    // editor's controls has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showLoudness();
    std::optional<qint64> lengthOf(const QString& path);
    void showPreListenState();
    // The pre-listen's answer to a command of the editor, when it says why nothing plays.
    void preListen(int command, const QString& location, const TrackTrim& window);
    // Stops the pre-listen that `command` started; false when it is not the one sounding.
    bool stoppedOwnPreListen(int command);
    // The location typed, or nothing (and the user is told) when there is none.
    std::optional<QString> locationToPlay();

    TrackEntryTarget& target_;
    LoudnessScanner* loudness_ = nullptr;
    QString storedLocation_;
    QLabel* lblLoudness_ = nullptr;
    EditorPrompts& prompts_;
    QLabel* Label1_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLineEdit* txtMP3Location_ = nullptr;
    QLineEdit* txtMP3Description_ = nullptr;
    QPushButton* cmdBrowse_ = nullptr;
    QPushButton* cmdUpdate_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    TrimTools trimTools_;
    QLineEdit* txtTrimStart_ = nullptr;
    QLineEdit* txtTrimEnd_ = nullptr;
    QPushButton* cmdListenStart_ = nullptr;
    QPushButton* cmdListenEnd_ = nullptr;
    QPushButton* cmdListenLocation_ = nullptr;
    QLabel* lblPreListen_ = nullptr;
};

// Opens the editor on `entry` modally, centred on the main window; returns when it is closed.
// The main window's timers go on meanwhile.
void editTrackEntry(QWidget* mainWindow, const TrackEntry& entry, TrackEntryTarget& target,
                    EditorPrompts& prompts, LoudnessScanner* loudness = nullptr,
                    const TrimTools& trimTools = {});

} // namespace tunegrid
