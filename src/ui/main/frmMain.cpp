/*
 * Builds the main window's widgets and applies the grid's layout, paging and cue places to them.
 * Each grid array (cells, row labels, column labels) starts with one hidden element 0, made in
 * buildControls; createGridElements clones it up to the grid's size and removeGridElements trims
 * back to it, and gridComplete checks that the counts match the model. The constructor builds
 * controls, then the menu, then sizes the window while it is still hidden, and only then loads the
 * grid. A resize of the client area re-runs LayoutWindow through the event filter, and closing the
 * window runs ShutDown before programEnded is emitted.
 */
#include "ui/main/frmMain.h"

#include "core/StartMarks.h"
#include "core/Twips.h"
#include "ui/common/Fonts.h"
#include "ui/common/Palette.h"
#include "ui/common/PictureBox.h"
#include "ui/common/Pictures.h"
#include "ui/common/TwipsScale.h"
#include "ui/dialogs/frmAbout.h"
#include "ui/dialogs/frmInstructions.h"
#include "ui/dialogs/frmShortcuts.h"
#include "ui/grid/CuePlaces.h"
#include "ui/grid/GridOptions.h"
#include "ui/main/AccessibleWidgets.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/CellLabel.h"
#include "ui/main/NoteLine.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

namespace tunegrid {

namespace {

constexpr double kDesignClientWidth = 6255;
constexpr double kDesignClientHeight = 5760;
constexpr double kCellDesignWidth = 3495;
constexpr double kCellDesignHeight = 510;
constexpr double kRowLabelWidth = 180;
constexpr double kColLabelHeight = 240;
constexpr double kScrollWidth = 250;
constexpr double kLedWidth = 180;
constexpr double kLedHeight = 195;
constexpr double kCdWidth = 990;
constexpr double kCdFirstWidth = 975;
constexpr double kCdHeight = 1020;
// Both pollTimer_ and tmrAmpLEDs tick at this interval in milliseconds, five times a second.
constexpr int kTimerInterval = 200;

// Shared by row 0, column 0 and every clone made from them, so all grid labels look alike.
void styleGridLabel(QLabel* label, Qt::Alignment alignment) {
    setBackground(label, colours::kLabelBack);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colourOf(colours::kLabelText));
    label->setPalette(p);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setWordWrap(true);
    label->setFont(standInFont(Face::WindowSans, frmMain::kGridLabelPoints, true));
    label->setAlignment(alignment);
    // A pixel between the border and the text, so that a digit never merges with the border;
    // the caption is fitted to the room that leaves.
    label->setIndent(1);
}

// A row or column label made like element 0 of its array, hidden until the layout places it.
QLabel* cloneGridLabel(const QLabel& model, const QString& caption) {
    // Parented to the template's parent, the client area, so Qt deletes clones with it unless
    // removeGridElements deletes them first.
    auto* label = new QLabel(caption, model.parentWidget());
    styleGridLabel(label, model.alignment());
    label->resize(model.size());
    label->hide();
    return label;
}

} // namespace

// The order matters: controls exist before the menu is connected, the menu bar exists before the
// client area is measured, and LoadMainWindow runs last, once the window has its design size.
frmMain::frmMain(Model& model, Settings& settings, GridPrompter& prompter,
                 std::function<void()> stopSound, QWidget* parent)
    : QMainWindow(parent), model_(model), settings_(settings), prompter_(prompter),
      stopSound_(std::move(stopSound)), navigator_(model, *this) {
    startMark("window: building");
    setObjectName(QStringLiteral("frmMain"));
    accessibility::install();
    setWindowTitle(QLatin1String(kPlaceholder));
    setWindowIcon(iconFromSvg(QLatin1String(pictures::kIcon), {QSize(16, 16), QSize(32, 32)}));
    setFont(standInFont(Face::WindowSans, 8.25));
    startMark("window: icon and font");
    buildControls();
    startMark("window: controls");
    menu_ = buildMainMenu(menuBar());
    connectMenu();
    startMark("window: menu");

    // The design size is the client area's, below the menu bar. The menu bar takes its place in
    // the window's layout only once it is shown (a hidden window's children count as hidden), so
    // it is shown now, with the window still hidden, and the client area measured after it.
    const QSize client(qRound(twipsToPixels(kDesignClientWidth, dpiX())),
                       qRound(twipsToPixels(kDesignClientHeight, dpiY())));
    // Example: if the design client size is 417×384 pixels but the client area measures 417×360
    // after the menu bar takes its height, the window is grown by 0×24 and the layout settled
    // again.
    menuBar()->show();
    resize(client);
    settleHiddenLayout();
    if (client_->size() != client) {
        resize(size() + client - client_->size());
        settleHiddenLayout();
    }
    startMark("window: first layout");

    LoadMainWindow();
    startMark("window: grid loaded");
}

frmMain::~frmMain() {
    pollTimer_.stop();
    tmrAmpLEDs.stop();
}

double frmMain::dpiX() const {
    return TwipsScale::of(this).dpiX();
}

double frmMain::dpiY() const {
    return TwipsScale::of(this).dpiY();
}

// Makes element 0 of each grid array plus the fixed widgets, all hidden until the layout places
// them; px and py convert twips per axis because dpiX and dpiY can differ.
void frmMain::buildControls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setBackground(client_, colours::kWindow);
    setCentralWidget(client_);
    // Client-area resizes come back through eventFilter, which re-runs LayoutWindow.
    client_->installEventFilter(this);

    const auto px = [this](double twips) { return qRound(twipsToPixels(twips, dpiX())); };
    const auto py = [this](double twips) { return qRound(twipsToPixels(twips, dpiY())); };

    // This cell is the template: createGridElements copies its look into every further cell.
    auto* cell0 = new CellLabel(0, client_);
    cell0->setObjectName(QStringLiteral("lblTrackName0"));
    setBackground(cell0, colours::kCell);
    QPalette cp = cell0->palette();
    cp.setColor(QPalette::WindowText, Qt::black);
    cell0->setPalette(cp);
    cell0->setFrameStyle(QFrame::Box | QFrame::Plain);
    cell0->setLineWidth(1);
    cell0->setWordWrap(true);
    cell0->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cell0->resize(px(kCellDesignWidth), py(kCellDesignHeight));
    cell0->hide();
    connect(cell0, &CellLabel::pressed, this, &frmMain::cellMouseDown);
    lblTrackName_.push_back(cell0);

    auto* row0 = new QLabel(QStringLiteral("1"), client_);
    styleGridLabel(row0, Qt::AlignLeft | Qt::AlignTop);
    row0->resize(px(kRowLabelWidth), py(kCellDesignHeight));
    row0->hide();
    lblRows_.push_back(row0);

    auto* col0 = new QLabel(QStringLiteral("A"), client_);
    styleGridLabel(col0, Qt::AlignCenter);
    col0->resize(px(kCellDesignWidth), py(kColLabelHeight));
    col0->hide();
    lblCols_.push_back(col0);

    imgAmp_ = new PictureBox(QLatin1String(pictures::kAmplifier), client_);
    imgAmp_->setObjectName(QStringLiteral("imgAmp"));
    imgAmp_->setAccessibleName(QStringLiteral("Amplifier"));
    imgAmp_->hide();

    for (int i = 0; i < GridState::kCdFrames; ++i) {
        imgCD_[i] = new PictureBox(pictures::cd(i), client_);
        imgCD_[i]->setObjectName(QStringLiteral("imgCD%1").arg(i));
        // The first disc frame has its own width.
        imgCD_[i]->resize(px(i == 0 ? kCdFirstWidth : kCdWidth), py(kCdHeight));
        imgCD_[i]->hide();
        // The disc only marks the playing cell: clicks go to whatever lies beneath it.
        imgCD_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Button i calls ScrollPage(i): 0 scrolls left, 1 right, 2 full left, as the tooltips below
    // say.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(client_);
        b->setObjectName(QStringLiteral("cmdScroll%1").arg(i));
        b->setIcon(iconFromSvg(QLatin1String(pictures::kScroll[i]), {QSize(13, 12)}));
        b->setIconSize(QSize(13, 12));
        // Clicking a scroll button leaves keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        QPalette p = b->palette();
        p.setColor(QPalette::Button, colourOf(colours::kWindow));
        b->setPalette(p);
        b->resize(px(kScrollWidth), py(kDesignClientHeight));
        connect(b, &QPushButton::clicked, this, [this, i] { ScrollPage(i); });
        cmdScroll_[i] = b;
    }
    cmdScroll_[0]->setToolTip(QStringLiteral("Scroll Left"));
    cmdScroll_[1]->setToolTip(QStringLiteral("Scroll Right"));
    cmdScroll_[2]->setToolTip(QStringLiteral("Scroll Full Left"));
    // The buttons show only an arrow.
    for (QPushButton* b : cmdScroll_)
        b->setAccessibleName(b->toolTip());

    fraAmp_ = new AmpFrame(chaser_, client_);
    fraAmp_->setObjectName(QStringLiteral("fraAmp"));
    fraAmp_->setLedSize(QSize(px(kLedWidth), py(kLedHeight)));
    fraAmp_->hide();

    lstCue_ = new QListWidget(client_);
    lstCue_->setObjectName(QStringLiteral("lstCue"));
    lstCue_->setAccessibleName(QStringLiteral("Queue"));
    QPalette lp = lstCue_->palette();
    lp.setColor(QPalette::Base, colourOf(colours::kCell));
    lp.setColor(QPalette::Text, Qt::black);
    lstCue_->setPalette(lp);
    lstCue_->hide();
    note_ = new NoteLine(*statusBar());

    pollTimer_.setObjectName(QStringLiteral("pollTimer"));
    pollTimer_.setInterval(kTimerInterval);
    tmrAmpLEDs.setObjectName(QStringLiteral("tmrAmpLEDs"));
    tmrAmpLEDs.setInterval(kTimerInterval);
    connect(&tmrAmpLEDs, &QTimer::timeout, this, &frmMain::ledTick);
    // Sets the stacking order before any widget is shown.
    restack();
}

void frmMain::connectMenu() {
    connect(menu_.mnuAmpGraphic, &QAction::triggered, this, &frmMain::toggleAmpGraphic);
    connect(menu_.mnuEvenLoudness, &QAction::triggered, this, [this](bool on) {
        // The model is updated before the signal, so receivers read the new state from it.
        model_.Playback.EvenLoudness = on;
        Q_EMIT evenLoudnessSwitched(on);
    });
    connect(menu_.mnuConfigureRows, &QAction::triggered, this,
            [this] { ConfigureGrid(gridoptions::kRowsPrompt); });
    connect(menu_.mnuConfigureColumns, &QAction::triggered, this,
            [this] { ConfigureGrid(gridoptions::kColumnsPrompt); });
    connect(menu_.mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(menu_.mnuInstructions, &QAction::triggered, this, [this] { showInstructions(this); });
    connect(menu_.mnuAbout, &QAction::triggered, this, [this] { showAbout(this); });
    connect(menu_.mnuKeyboardShortcuts, &QAction::triggered, this, [this] { showShortcuts(this); });
}

// Example: done 3, total 10 gives "Measuring loudness: 3 of 10 files"; once done reaches total the
// finished wording is shown.
void frmMain::showLoudnessScan(int done, int total) {
    menu_.mnuEvenLoudness->setToolTip(
        done < total ? QStringLiteral("Measuring loudness: %1 of %2 files").arg(done).arg(total)
                     : QStringLiteral("Loudness measured for all %1 files").arg(total));
}

// Places the menu bar and the client area of a window that has not been shown yet, so that the
// layout pass sees the client area's real size.
void frmMain::settleHiddenLayout() {
    if (QLayout* l = layout()) {
        // Activating places the menu bar as well; the layout's own geometry call would not.
        l->invalidate();
        l->activate();
    }
    LayoutWindow();
}

// Searches only these twelve items by object name; null items are skipped, the first match wins
// and any other name gives nullptr.
QAction* frmMain::menuAction(const QString& name) const {
    for (QAction* a : {menu_.mnuCue, menu_.mnuDeleteCue, menu_.mnuStopPlaying, menu_.mnuOptions,
                       menu_.mnuAmpGraphic, menu_.mnuConfigureRows, menu_.mnuConfigureColumns,
                       menu_.mnuEvenLoudness, menu_.mnuHelp, menu_.mnuInstructions, menu_.mnuAbout,
                       menu_.mnuExit})
        if (a && a->objectName() == name)
            return a;
    return nullptr;
}

// The CD pictures lie above the cells, labels and the amplifier; the buttons, the LED bar and the
// cue list above everything.
void frmMain::restack() {
    // Each raise puts a widget above all its siblings, so the call order sets the stack: the cue
    // list, raised last, ends on top.
    for (PictureBox* cd : imgCD_)
        cd->raise();
    for (QPushButton* b : cmdScroll_)
        b->raise();
    fraAmp_->raise();
    lstCue_->raise();
}

// Expects each array to hold only element 0 and adds from index 1. Example: pageSize 8, Rows 4,
// Columns 2 add cells 1 to 7, row labels 1 to 3 and column label 1.
void frmMain::createGridElements() {
    const GridState& g = model_.Grid;
    const QLabel& model = *lblTrackName_.front();
    for (int k = 1; k < g.pageSize(); ++k) {
        auto* c = new CellLabel(k, client_);
        c->setObjectName(QStringLiteral("lblTrackName%1").arg(k));
        c->copyLookFrom(model);
        connect(c, &CellLabel::pressed, this, &frmMain::cellMouseDown);
        lblTrackName_.push_back(c);
    }
    for (int i = 1; i < int(g.Rows); ++i) {
        QLabel* r = cloneGridLabel(*lblRows_.front(), gridoptions::rowLabelCaption(i));
        lblRows_.push_back(r);
    }
    for (int i = 1; i < int(g.Columns); ++i)
        lblCols_.push_back(cloneGridLabel(*lblCols_.front(), gridoptions::columnLabelCaption(i)));
    // New children stack above older siblings, so without this the new cells and labels would
    // cover the discs, buttons and cue list.
    restack();
}

// Keeps element 0 of each array as the template for the next build; the vectors hold raw pointers,
// so each widget is deleted before its slot is dropped.
void frmMain::removeGridElements() {
    auto trim = [](auto& elements) {
        while (elements.size() > 1) {
            delete elements.back();
            elements.pop_back();
        }
    };
    trim(lblTrackName_);
    trim(lblCols_);
    trim(lblRows_);
}

// False while the page size is zero or while any array's count differs from the model, as during a
// rebuild.
bool frmMain::gridComplete() const {
    const GridState& g = model_.Grid;
    return g.pageSize() > 0 && cellCount() == g.pageSize() && rowLabelCount() == int(g.Rows) &&
           columnLabelCount() == int(g.Columns);
}

// An out-of-range index gives nullptr, unlike rowLabel and columnLabel, whose at() throws.
QLabel* frmMain::cell(int k) const {
    return k >= 0 && k < cellCount() ? lblTrackName_[k] : nullptr;
}

QString frmMain::cellBadge(int k) const {
    return k >= 0 && k < cellCount() ? lblTrackName_[k]->badge() : QString();
}

// The page changed, so the queue badges are recomputed before pageShown tells listeners.
void frmMain::ScrollPage(int index) {
    navigator_.ScrollPage(index);
    showCuePlaces();
    Q_EMIT pageShown();
}

void frmMain::showTrack(int track) {
    navigator_.showTrack(track);
    showCuePlaces();
    Q_EMIT pageShown();
}

// Cells past the end of the badge list get an empty badge, clearing one left from the previous
// page.
void frmMain::showCuePlaces() {
    const QStringList badges = cueplaces::badgesOnPage(model_.Cue, model_.Grid);
    for (int k = 0; k < cellCount(); ++k)
        lblTrackName_[k]->setBadge(k < badges.size() ? badges.at(k) : QString());
    speakCells();
}

void frmMain::speakCells() {
    if (voice_)
        accessibility::cellsChanged(lblTrackName_, *voice_);
}

// An out-of-range cell is ignored.
void frmMain::setCellHighlighted(int cell, bool highlighted) {
    if (QLabel* c = this->cell(cell))
        setBackground(c, highlighted ? colours::kHighlight : colours::kCell);
}

// With -1 no index matches, so every cell is shown unlit.
void frmMain::setWarningCell(int cell) {
    for (int k = 0; k < cellCount(); ++k)
        lblTrackName_[k]->setWarningLit(k == cell);
}

// Only the changed cell is reported to the screen reader, not the whole page.
void frmMain::setCellCaption(int cell, const QString& caption) {
    if (QLabel* c = this->cell(cell)) {
        c->setText(caption);
        if (voice_)
            accessibility::cellsChanged({lblTrackName_[size_t(cell)]}, *voice_);
    }
}

void frmMain::setPageTitle(const QString& title) {
    setWindowTitle(title);
}

QString frmMain::ampCaption() const {
    return fraAmp_->caption();
}

void frmMain::setAmpCaption(const QString& caption) {
    fraAmp_->setCaption(caption);
}

// Out-of-range frames are ignored; repaint paints at once instead of waiting for the event loop as
// update would.
void frmMain::showCdFrame(int frame) {
    if (frame >= 0 && frame < GridState::kCdFrames) {
        imgCD_[frame]->show();
        imgCD_[frame]->repaint();
    }
}

// An active timer is not restarted, which would reset its interval; the signal is emitted even
// when nothing changed.
void frmMain::setPollTimerEnabled(bool enabled) {
    if (enabled && !pollTimer_.isActive())
        pollTimer_.start();
    else if (!enabled)
        pollTimer_.stop();
    Q_EMIT pollTimerSwitched(enabled);
}

void frmMain::hideCdFrame(int frame) {
    if (frame >= 0 && frame < GridState::kCdFrames)
        imgCD_[frame]->hide();
}

// The chaser steps from the phase held in the model; update only schedules the LED bar's repaint.
void frmMain::ledTick() {
    chaser_.step(model_.Grid.LedPhase);
    fraAmp_->update();
}

// ShutDown runs before the close is accepted, and programEnded is emitted only after it.
void frmMain::closeEvent(QCloseEvent* event) {
    ShutDown();
    event->accept();
    Q_EMIT programEnded();
}

// The event is always passed on, never consumed here.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize)
        LayoutWindow();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tunegrid
