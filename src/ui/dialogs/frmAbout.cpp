/*
 * Builds the fixed-size About dialog, with all geometry in twips converted through the scale that
 * setUpFixedDialog returns. It lays out the icon label, the text labels and two buttons, and
 * paintEvent draws an engraved separator line. The System Info button works on a copy of the
 * stored SysInfoPlatform. Each gap in that copy is filled with this machine's registry, file test,
 * program start or a message box before StartSysInfo runs. showAbout runs the dialog modally.
 */
#include "ui/dialogs/frmAbout.h"

#include "ui/common/CaptionFit.h"
#include "ui/common/Palette.h"
#include "ui/dialogs/DialogSupport.h"
#include "ui/dialogs/DialogWidgets.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace tunegrid {

namespace {

// The client area and the separator's top, in twips.
constexpr int kClientWidth = 5745;
constexpr int kClientHeight = 4050;
constexpr int kSeparatorTop = 2850;

// One label's placement in twips.
struct AboutLabel {
    const char* name;
    int left, top, width, height; // width 0: sized to the text
    QString text;
};

// Modal box with the program's title, no icon and only OK.
void showUnavailableBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tunegrid"), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

frmAbout::frmAbout(QWidget* mainWindow, SysInfoPlatform platform)
    : QDialog(mainWindow, kFixedDialogFlags), platform_(std::move(platform)) {
    const TwipsScale scale = setUpFixedDialog(this, mainWindow, QStringLiteral("frmAbout"),
                                              QStringLiteral("About 'Tunegrid'"), colours::kWindow,
                                              kClientWidth, kClientHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    // Without a main window the icon is null, so the pixmap is null too.
    const QIcon icon = mainWindow ? mainWindow->windowIcon() : QIcon();
    auto* picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    const QPixmap iconPicture = icon.pixmap(QSize(32, 32));
    picIcon->setPixmap(iconPicture);
    // A null picture still gets a 540 x 540 twip box; otherwise the box takes the pixmap's
    // device-independent size, such as 32 x 32.
    picIcon->setGeometry(
        QRect(scale.point(240, 240), iconPicture.isNull()
                                         ? scale.size(540, 540)
                                         : iconPicture.deviceIndependentSize().toSize()));

    const AboutLabel labels[] = {
        {"lblTitle", 1050, 240, 3885, 480, QStringLiteral("Application Title:\nTunegrid")},
        {"lblVersion", 1050, 780, 0, 0, QStringLiteral("Version " TUNEGRID_VERSION)},
        {"lblDescription", 1050, 1095, 4455, 420,
         QStringLiteral("Description:\nA grid jukebox: click a cell to play its music file.")},
        {"lblAuthor", 1050, 1695, 0, 0, QStringLiteral("Written by:")},
        {"lblAlias", 3330, 1695, 0, 0, QStringLiteral("the Tunegrid developers")},
        {"lblDisclaimer", 255, 2940, 3870, 975,
         QStringLiteral("Warning:\nThe Author Accepts No Responsibility For Any Personal Damage "
                        "Done By Users To Themselves Or Systems From Misuse Or Fault In The "
                        "Program Which Is Distributed Entirely Without Personal Liability.")},
    };
    // Width 0 places the label at its scaled top left at exactly its text size; other labels fit
    // their text into the scaled box.
    for (const AboutLabel& def : labels) {
        auto* label = new DialogLabel(def.text, this);
        label->setObjectName(QString::fromLatin1(def.name));
        // Each label takes the dialog's own font rather than its default one.
        label->setFont(font());
        QRect r = scale.rect(def.left, def.top, def.width, def.height);
        if (def.width == 0) {
            r.setSize(label->textSize());
            label->setGeometry(r);
            continue;
        }
        label->fitInto(r);
    }

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(scale.rect(4245, 3225, 1260, 345));
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo_ = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo_->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo_->setGeometry(scale.rect(4260, 3675, 1245, 345));
    // Captions are fitted after the geometry is set, so they fit the final button sizes.
    fitCaption(*cmdOK_);
    fitCaption(*cmdSysInfo_);
    connect(cmdSysInfo_, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    cmdOK_->setFocus();
}

void frmAbout::cmdSysInfo_Click() {
    // A copy, so the defaults filled in below never reach platform_.
    SysInfoPlatform platform = platform_;
    MemoryRegistry machine;
    if (!platform.registry) {
        // The search path is probed again on every click. The local registry outlives its use,
        // because StartSysInfo finishes before this function returns.
        fillSystemRegistry(machine);
        platform.registry = &machine;
    }
    if (!platform.isPlainFile)
        platform.isPlainFile = isPlainFileOnDisk;
    if (!platform.startProgram)
        platform.startProgram = startProgramDetached;
    if (!platform.showMessage)
        platform.showMessage = [this](const QString& text) { showUnavailableBox(this, text); };
    StartSysInfo(platform);
}

void frmAbout::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the rule is drawn over the background.
    QDialog::paintEvent(event);
    // An engraved rule: a grey line with a white one just beneath it.
    const TwipsScale scale = TwipsScale::of(this);
    const int y = scale.y(kSeparatorTop);
    QPainter p(this);
    // QRect with two corner points is inclusive, so the white fill covers rows y and y+1. The grey
    // line drawn next covers row y, which leaves white showing only in the row beneath.
    p.fillRect(QRect(QPoint(scale.x(105), y), QPoint(scale.x(5654), y + 1)), Qt::white);
    p.setPen(colourOf(colours::kGrey));
    p.drawLine(scale.x(90), y, scale.x(5654), y);
}

void showAbout(QWidget* mainWindow, SysInfoPlatform platform) {
    // On the stack, and exec blocks until it closes, so the window never outlives this call.
    frmAbout window(mainWindow, std::move(platform));
    centreOnOwner(&window, mainWindow);
    window.exec();
}

} // namespace tunegrid
