/*
 * Implements the track-entry editor dialog and its helpers: location, description, trim start and
 * end boxes, three Listen buttons, and pre-listen and loudness status labels. editTrackEntry fills
 * the dialog with setEntry, then connects the loudness source and the trim tools, and runs it
 * modally. Store validates the trim text with checkTrim and passes the result to the
 * TrackEntryTarget before accepting. Listen goes to the PreListenControl when it is available and
 * to the TrimListener otherwise. done and the destructor both stop whatever this window started.
 * An event filter on every child offers each key press to the pre-listen control first.
 */
#include "ui/dialogs/frmEditTrackEntry.h"

#include "core/TrimText.h"
#include "ui/common/CaptionFit.h"
#include "ui/common/Palette.h"
#include "ui/dialogs/DialogSupport.h"
#include "ui/grid/PreListenControl.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace tunegrid {

namespace {

// In twips, converted by the scale setUpFixedDialog returns.
constexpr double kClientWidth = 5940;
// The trim row sits below the original two, which keep their places, and the pre-listen row
// below it.
constexpr double kClientHeight = 2790;
// Title shared by the file dialog and every message box here.
const QString kTitle = QStringLiteral("Tunegrid");

// The editor's pre-listen commands: the location's Listen and each point's.
enum PreListenCommand { kListenLocation = 1, kListenStart, kListenEnd };

// Auto-fill makes the label paint its window colour, so it covers whatever lies behind it.
QLabel* makeLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colourOf(colours::kWindow));
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    label->setAutoFillBackground(true);
    return label;
}

// Text boxes take the cell colour as their background.
QLineEdit* makeTextBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colourOf(colours::kCell));
    p.setColor(QPalette::Text, Qt::black);
    box->setPalette(p);
    return box;
}

// Neither button is the window's default: Enter presses only the button that has the focus.
QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Without auto-default, a focused button does not become the default; keyPressEvent handles
    // Enter itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    // The buttons take focus both by Tab and by click.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

// "?" matches any one character, so *.MP? covers .MP3 and .MP4 alike.
QString musicFilesFilter() {
    return QStringLiteral("Music Files (*.MP? *.WMA *.MID *.WAV)");
}

void setUpMusicFileDialog(QFileDialog& dialog) {
    // Qt's own dialog: its file list matches the patterns without regard to letter case, so
    // "song.mp3" shows as well as "SONG.MP3"; a native one would not promise that.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(kTitle);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Clears only the case-sensitivity bit and keeps the other filter flags.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(musicFilesFilter());
}

// The box is owned by the returned pointer, so it is deleted when the caller drops it, even though
// it has a parent.
std::unique_ptr<QMessageBox> makeNeedLocationBox(QWidget* parent) {
    return std::make_unique<QMessageBox>(QMessageBox::Warning, kTitle,
                                         QStringLiteral("Sorry, you must give location!"),
                                         QMessageBox::Ok, parent);
}

std::optional<QString> DialogEditorPrompts::chooseMusicFile(QWidget* parent) {
    QFileDialog dialog(parent);
    setUpMusicFileDialog(dialog);
    // A cancelled dialog and an empty selection both give nullopt, which callers treat as "no
    // change".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Separators become the platform's own, so backslashes on Windows; elsewhere the path is
    // unchanged.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::unique_ptr<QMessageBox> makeRefusalBox(QWidget* parent, const QString& why) {
    return std::make_unique<QMessageBox>(QMessageBox::Warning, kTitle, why, QMessageBox::Ok,
                                         parent);
}

void DialogEditorPrompts::needLocation(QWidget* parent) {
    makeNeedLocationBox(parent)->exec();
}

void DialogEditorPrompts::refuse(QWidget* parent, const QString& why) {
    makeRefusalBox(parent, why)->exec();
}

frmEditTrackEntry::frmEditTrackEntry(QWidget* mainWindow, TrackEntryTarget& target,
                                     EditorPrompts& prompts)
    : QDialog(mainWindow, kFixedDialogFlags), target_(target), prompts_(prompts) {
    // Every position below is in twips through this scale.
    const TwipsScale scale = setUpFixedDialog(this, mainWindow, QStringLiteral("frmEditTrackEntry"),
                                              QStringLiteral("Tunegrid Track Entry Editor"),
                                              colours::kWindow, kClientWidth, kClientHeight);

    // Labels are moved, then sized to their text, so they take no fixed width.
    Label1_ = makeLabel(QStringLiteral("MP3 File Location"), "Label1", this);
    Label1_->move(scale.point(30, 30));
    Label1_->adjustSize();
    txtMP3Location_ = makeTextBox("txtMP3Location", this);
    txtMP3Location_->setGeometry(scale.rect(30, 240, 4635, 495));
    cmdBrowse_ = makeButton(QStringLiteral("&Browse"), "cmdBrowse", this);
    cmdBrowse_->setGeometry(scale.rect(4710, 240, 1215, 495));

    Label2_ = makeLabel(QStringLiteral("MP3 File Description"), "Label2", this);
    Label2_->move(scale.point(30, 750));
    Label2_->adjustSize();
    txtMP3Description_ = makeTextBox("txtMP3Description", this);
    txtMP3Description_->setGeometry(scale.rect(30, 960, 3360, 495));
    cmdUpdate_ = makeButton(QStringLiteral("&Store New Values"), "cmdUpdate", this);
    cmdUpdate_->setGeometry(scale.rect(3450, 960, 1215, 495));
    cmdCancel_ = makeButton(QStringLiteral("&Cancel"), "cmdCancel", this);
    cmdCancel_->setGeometry(scale.rect(4710, 960, 1215, 495));

    QLabel* start = makeLabel(QStringLiteral("Start (m:ss.s)"), "lblTrimStart", this);
    start->move(scale.point(30, 1500));
    start->adjustSize();
    txtTrimStart_ = makeTextBox("txtTrimStart", this);
    txtTrimStart_->setGeometry(scale.rect(30, 1710, 1650, 495));
    txtTrimStart_->setPlaceholderText(QStringLiteral("file's start"));
    // Neither Listen has an access key: two buttons of one caption cannot share one.
    cmdListenStart_ = makeButton(QStringLiteral("Listen"), "cmdListenStart", this);
    cmdListenStart_->setGeometry(scale.rect(1725, 1710, 1215, 495));
    QLabel* end = makeLabel(QStringLiteral("End (m:ss.s)"), "lblTrimEnd", this);
    end->move(scale.point(3000, 1500));
    end->adjustSize();
    txtTrimEnd_ = makeTextBox("txtTrimEnd", this);
    txtTrimEnd_->setGeometry(scale.rect(3000, 1710, 1665, 495));
    txtTrimEnd_->setPlaceholderText(QStringLiteral("file's end"));
    cmdListenEnd_ = makeButton(QStringLiteral("Listen"), "cmdListenEnd", this);
    cmdListenEnd_->setGeometry(scale.rect(4710, 1710, 1215, 495));
    // Pre-listen to the whole (trimmed) file, and what stands in its way.
    lblPreListen_ = makeLabel(QString(), "lblPreListen", this);
    lblPreListen_->setGeometry(scale.rect(30, 2265, 4635, 495));
    lblPreListen_->setWordWrap(true);
    cmdListenLocation_ = makeButton(QStringLiteral("Listen"), "cmdListenLocation", this);
    cmdListenLocation_->setGeometry(scale.rect(4710, 2265, 1215, 495));

    // Fitted after every button's geometry is set.
    for (QPushButton* button :
         {cmdBrowse_, cmdUpdate_, cmdCancel_, cmdListenStart_, cmdListenEnd_, cmdListenLocation_})
        fitCaption(*button);
    // A screen reader names a box by its label, and tells the three Listen buttons apart.
    Label1_->setBuddy(txtMP3Location_);
    Label2_->setBuddy(txtMP3Description_);
    start->setBuddy(txtTrimStart_);
    end->setBuddy(txtTrimEnd_);
    txtMP3Location_->setAccessibleName(Label1_->text());
    txtMP3Description_->setAccessibleName(Label2_->text());
    txtTrimStart_->setAccessibleName(QStringLiteral("Start"));
    txtTrimEnd_->setAccessibleName(QStringLiteral("End"));
    cmdListenStart_->setAccessibleName(QStringLiteral("Listen from the start"));
    cmdListenEnd_->setAccessibleName(QStringLiteral("Listen to the end"));
    cmdListenLocation_->setAccessibleName(QStringLiteral("Listen to the track"));
    // In the free space right of the description's label, so that nothing else moves.
    lblLoudness_ = makeLabel(QString(), "lblLoudness", this);
    lblLoudness_->setGeometry(scale.rect(2100, 750, 3825, 210));
    lblLoudness_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLoudness_->hide();

    // Tab runs through the buttons first, then the boxes, then the Listen buttons; focus starts on
    // Browse.
    setTabOrder(cmdBrowse_, cmdUpdate_);
    setTabOrder(cmdUpdate_, cmdCancel_);
    setTabOrder(cmdCancel_, txtMP3Location_);
    setTabOrder(txtMP3Location_, txtMP3Description_);
    setTabOrder(txtMP3Description_, txtTrimStart_);
    setTabOrder(txtTrimStart_, cmdListenStart_);
    setTabOrder(cmdListenStart_, txtTrimEnd_);
    setTabOrder(txtTrimEnd_, cmdListenEnd_);
    setTabOrder(cmdListenEnd_, cmdListenLocation_);

    connect(cmdBrowse_, &QPushButton::clicked, this, &frmEditTrackEntry::cmdBrowse_Click);
    connect(cmdUpdate_, &QPushButton::clicked, this, &frmEditTrackEntry::cmdUpdate_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmEditTrackEntry::cmdCancel_Click);
    connect(cmdListenStart_, &QPushButton::clicked, this, [this] { listen(TrimPoint::Start); });
    connect(cmdListenEnd_, &QPushButton::clicked, this, [this] { listen(TrimPoint::End); });
    connect(cmdListenLocation_, &QPushButton::clicked, this, &frmEditTrackEntry::listenLocation);
    // Covers every child made above, so a key press is filtered whichever widget has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);
    // With no trim tools yet, this shows "Pre-listen is not available." and disables the
    // location's Listen.
    showPreListenState();
    cmdBrowse_->setFocus();
}

frmEditTrackEntry::~frmEditTrackEntry() {
    // Also covers a window destroyed without passing through done.
    if (trimTools_.listener)
        trimTools_.listener->stopListening();
    if (trimTools_.preListen)
        trimTools_.preListen->stopFrom(PreListenWindow::Editor);
}

void frmEditTrackEntry::setTrimTools(const TrimTools& tools) {
    // Drops the old control's signal first, so a replaced control can no longer repaint this
    // window's state.
    if (trimTools_.preListen)
        disconnect(trimTools_.preListen, nullptr, this, nullptr);
    trimTools_ = tools;
    if (trimTools_.preListen)
        connect(trimTools_.preListen, &PreListenControl::stateChanged, this,
                &frmEditTrackEntry::showPreListenState);
    showPreListenState();
}

// Four messages, in order: no control, control off (with its own reason), playing from this
// editor, and idle.
void frmEditTrackEntry::showPreListenState() {
    const PreListenControl* pre = trimTools_.preListen;
    const bool on = pre && pre->available();
    cmdListenLocation_->setEnabled(on);
    QString say;
    if (!pre)
        say = QStringLiteral("Pre-listen is not available.");
    else if (!on)
        say = pre->whyOff();
    else if (pre->playingFrom(PreListenWindow::Editor))
        say = QStringLiteral("Pre-listening: Left and Right move 10 s, Escape stops.");
    else
        say = QStringLiteral("Pre-listen to the file from its start, on the pre-listen output.");
    // The tooltip appears only on a disabled button, which cannot otherwise explain itself.
    cmdListenLocation_->setToolTip(on ? QString() : say);
    lblPreListen_->setText(say);
}

// Callers make sure trimTools_.preListen is set. whyNot turns the toggle's outcome into text,
// naming the description, and empty text means nothing is refused.
void frmEditTrackEntry::preListen(int command, const QString& location, const TrackTrim& window) {
    PreListenControl& pre = *trimTools_.preListen;
    const QString why = pre.whyNot(pre.toggle(PreListenWindow::Editor, command, location, window),
                                   txtMP3Description_->text());
    if (!why.isEmpty())
        prompts_.refuse(this, why);
}

// A second click on the Listen that is playing stops it instead of starting again.
bool frmEditTrackEntry::stoppedOwnPreListen(int command) {
    PreListenControl* pre = trimTools_.preListen;
    if (!pre || !pre->playingCommand(PreListenWindow::Editor, command))
        return false;
    pre->stop();
    return true;
}

// Only emptiness stops a listen; a location of blanks is passed on.
std::optional<QString> frmEditTrackEntry::locationToPlay() {
    const QString location = txtMP3Location_->text();
    if (location.isEmpty()) {
        prompts_.needLocation(this);
        return std::nullopt;
    }
    return location;
}

void frmEditTrackEntry::listenLocation() {
    // Without a control, the location's Listen does nothing, and a click on it while it plays
    // stops it.
    if (!trimTools_.preListen || stoppedOwnPreListen(kListenLocation))
        return;
    const std::optional<QString> location = locationToPlay();
    if (!location)
        return;
    // The points as typed, checked as Store checks them but for the file's length: the engine
    // ends a window that runs past the file with the file.
    const TrimCheck check = checkTrim(txtTrimStart_->text(), txtTrimEnd_->text(), std::nullopt);
    if (!check.ok()) {
        prompts_.refuse(this, check.problem);
        return;
    }
    preListen(kListenLocation, *location, check.trim);
}

// A key the pre-listen control takes goes no further, so the focused widget never sees it.
bool frmEditTrackEntry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && trimTools_.preListen &&
        trimTools_.preListen->takeKey(PreListenWindow::Editor,
                                      static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void frmEditTrackEntry::setEntry(const TrackEntry& entry) {
    txtMP3Description_->setText(entry.Description);
    txtMP3Location_->setText(entry.Location);
    // A point not set shows as an empty box, so its placeholder ("file's start", "file's end")
    // appears.
    const auto shown = [](const std::optional<qint64>& ms) {
        return ms ? formatTrimTime(*ms) : QString();
    };
    txtTrimStart_->setText(shown(entry.Trim.startMs));
    txtTrimEnd_->setText(shown(entry.Trim.endMs));
    // Loudness follows the location as it was opened, not what is later typed into the box.
    storedLocation_ = entry.Location;
    showLoudness();
}

void frmEditTrackEntry::setLoudnessSource(LoudnessScanner* scanner) {
    if (loudness_)
        disconnect(loudness_, nullptr, this, nullptr);
    loudness_ = scanner;
    if (loudness_)
        connect(loudness_, &LoudnessScanner::measured, this, [this](const QString& path) {
            if (path == storedLocation_)
                showLoudness();
        });
    showLoudness();
}

void frmEditTrackEntry::showLoudness() {
    // No scanner or no stored location hides the label.
    if (!loudness_ || storedLocation_.isEmpty()) {
        lblLoudness_->hide();
        return;
    }
    lblLoudness_->setText(
        loudnessSummary(loudness_->state(storedLocation_), loudness_->known(storedLocation_)));
    lblLoudness_->show();
}

QString loudnessSummary(LoudnessScanner::State state,
                        const std::optional<LoudnessMeasure>& measure) {
    // A known measure wins over the scanner state. Example: -14.04 LUFS with a peak of -0.96 dBTP
    // reads "Loudness -14.0 LUFS, peak -1.0 dBTP".
    if (measure) {
        switch (measure->kind) {
        case LoudnessMeasure::Kind::Measured:
            return QStringLiteral("Loudness %1 LUFS, peak %2 dBTP")
                .arg(measure->integratedLufs, 0, 'f', 1)
                .arg(measure->truePeakDbtp, 0, 'f', 1);
        case LoudnessMeasure::Kind::Silent:
            return QStringLiteral("Loudness: silent");
        case LoudnessMeasure::Kind::Undecodable:
            return QStringLiteral("Loudness: cannot be decoded");
        }
    }
    switch (state) {
    case LoudnessScanner::State::Measuring:
        return QStringLiteral("Loudness: measuring\u2026");
    case LoudnessScanner::State::Failed:
        return QStringLiteral("Loudness: cannot be decoded");
    // A Measured state without a measure falls through to "not measured".
    case LoudnessScanner::State::Measured:
    case LoudnessScanner::State::NotMeasured:
        break;
    }
    return QStringLiteral("Loudness: not measured");
}

// A cancelled file dialog leaves both boxes as they were: cancelling is no reason to lose what
// the boxes held.
void frmEditTrackEntry::cmdBrowse_Click() {
    const std::optional<QString> chosen = prompts_.chooseMusicFile(this);
    if (!chosen)
        return;
    // The points were of the file that was there: another file starts whole.
    if (*chosen != txtMP3Location_->text()) {
        txtTrimStart_->clear();
        txtTrimEnd_->clear();
    }
    txtMP3Location_->setText(*chosen);
    // The description is overwritten with the path as well.
    txtMP3Description_->setText(*chosen);
}

std::optional<qint64> frmEditTrackEntry::lengthOf(const QString& path) {
    // Without a length source the length is unknown, and the check is made without it.
    return trimTools_.lengths ? trimTools_.lengths->lengthMs(path) : std::nullopt;
}

void frmEditTrackEntry::cmdUpdate_Click() {
    // Only emptiness is refused: blanks count as a location, and the file is not looked for.
    const QString location = txtMP3Location_->text();
    if (location.isEmpty()) {
        prompts_.needLocation(this);
        return;
    }
    const QString start = txtTrimStart_->text();
    const QString end = txtTrimEnd_->text();
    // The file is looked into only when there is a point to check.
    const bool trimmed = !start.trimmed().isEmpty() || !end.trimmed().isEmpty();
    const TrimCheck check = checkTrim(start, end, trimmed ? lengthOf(location) : std::nullopt);
    if (!check.ok()) {
        prompts_.refuse(this, check.problem);
        return;
    }
    // The entry is stored before accept, and accept closes through done, which stops any
    // listening.
    target_.storeEntry(txtMP3Description_->text(), location, check.trim);
    accept();
}

void frmEditTrackEntry::listen(TrimPoint which) {
    TrimListener* listener = trimTools_.listener;
    PreListenControl* pre = trimTools_.preListen;
    // Pre-listen is preferred whenever it is available, and the main-output listener is used only
    // otherwise.
    const bool toPreListen = pre && pre->available();
    if (!listener && !toPreListen)
        return;
    // Stopping is checked before the location, so stopping works even after the box was emptied.
    const int command = which == TrimPoint::Start ? kListenStart : kListenEnd;
    if (toPreListen && stoppedOwnPreListen(command))
        return;
    const std::optional<QString> found = locationToPlay();
    if (!found)
        return;
    const QString& location = *found;
    // Pre-listen leaves the main output alone, so it may start whatever plays there.
    if (!toPreListen && !listener->canListen()) {
        prompts_.refuse(this, QStringLiteral("Listen plays only while no track plays, is paused "
                                             "or waits in the cue."));
        return;
    }
    const QString text = (which == TrimPoint::Start ? txtTrimStart_ : txtTrimEnd_)->text();
    // The file's length is looked up only when the typed point needs it.
    const ListenPlan plan =
        planListen(which, text, listenNeedsLength(which, text) ? lengthOf(location) : std::nullopt);
    if (!plan.window) {
        prompts_.refuse(this, plan.problem);
        return;
    }
    if (toPreListen) {
        preListen(command, location, *plan.window);
        return;
    }
    // A listener that cannot play the file ends in a refusal; nothing else is reported.
    if (!listener->listen(location, *plan.window))
        prompts_.refuse(this, QStringLiteral("The file cannot be played."));
}

// accept, reject and a closed window all pass through here, so both outputs are stopped before the
// dialog closes.
void frmEditTrackEntry::done(int result) {
    if (trimTools_.listener)
        trimTools_.listener->stopListening();
    if (trimTools_.preListen)
        trimTools_.preListen->stopFrom(PreListenWindow::Editor);
    QDialog::done(result);
}

void frmEditTrackEntry::cmdCancel_Click() {
    reject();
}

void frmEditTrackEntry::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Accepting the event keeps QDialog from rejecting the window on Escape; pre-listen's own
    // Escape is taken earlier by eventFilter.
    case Qt::Key_Escape:
        // The window has no cancel button: Escape does nothing.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only a focused button reacts; with a text box focused, Enter does nothing.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmEditTrackEntry::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is set again once shown, with a Tab reason, so Browse shows its focus frame.
    cmdBrowse_->setFocus(Qt::TabFocusReason);
}

void editTrackEntry(QWidget* mainWindow, const TrackEntry& entry, TrackEntryTarget& target,
                    EditorPrompts& prompts, LoudnessScanner* loudness, const TrimTools& trimTools) {
    frmEditTrackEntry window(mainWindow, target, prompts);
    // setEntry goes first so that storedLocation_ is set when the loudness source asks for it; the
    // trim tools come last and refresh the pre-listen state.
    window.setEntry(entry);
    window.setLoudnessSource(loudness);
    window.setTrimTools(trimTools);
    centreOnOwner(&window, mainWindow);
    window.exec();
}

} // namespace tunegrid
