/*
 * Shows a picture from the Splash subfolder of the program folder for four seconds at start-up,
 * unless a saved setting asks to hide it. SplashShow checks the setting, takes the first file by
 * name, reads it, and hands the image to the Splash window. The window resizes to the picture plus
 * a strip below it, moves its check box near the bottom, and lays four black one-pixel lines along
 * the edges. The environment's pause lets events run in the meantime, so the check box can be
 * clicked, and Check1_Click saves the choice straight away.
 */
#include "Splash.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>

#include "FormLayout.h"
#include "Twips.h"
#include "WindowHelpers.h"
#include "Windows.h"
#include "app/UserInterface.h"
#include "connection/SettingsStore.h"

namespace tablemill {

namespace {

// A reach longer than any window side; the window clips its children, so each line ends at the
// window's edge.
constexpr double kSplashSeconds = 4.0;
constexpr int kLineReachTwips = 10000;
constexpr int kEdgeTwips = 10;

QFrame* MakeLine(QWidget* parent, const QString& name) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    // Filling the background with black as the Window colour turns the empty frame into a solid
    // line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Qt::black);
    line->setPalette(palette);
    return line;
}

}  // namespace

double LeadingNumber(const QString& text) {
    // Matches optional leading spaces, a sign, then digits with an optional point and decimals, or
    // a point followed by digits. Examples: " 1abc" gives 1, "-0.5x" gives -0.5, ".5" gives 0.5,
    // and "abc" gives 0.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+))"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return 0.0;
    // The match includes the leading spaces, so it is trimmed before conversion.
    return match.captured(0).trimmed().toDouble();
}

QString SplashPicturePath(const QString& programFolder) {
    const QDir folder(programFolder + QStringLiteral("/Splash"));
    // A missing or empty folder gives an empty list and so an empty path; otherwise the first name
    // in sorted order wins.
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : folder.filePath(files.first());
}

void SplashShow(Windows& windows) {
    const QString showAgain = windows.settings().GetSetting(kSettingsApplication, kSettingsSection,
                                                            kShowAgainKey, QStringLiteral("0"));
    // Any nonzero leading number, such as "1" or "2 yes", hides the splash; an unset value reads
    // as "0" and shows it.
    if (LeadingNumber(showAgain) != 0.0) return;
    const QString path = SplashPicturePath(windows.environment().programFolder);
    if (path.isEmpty() || !FileExists(path)) return;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) return;  // not a picture: no splash rather than an empty window
    Splash& splash = windows.splash();
    splash.showPicture(picture);
    // Blocks here while window events run, so a click on the check box is saved before the splash
    // is hidden.
    windows.environment().pause(kSplashSeconds);
    splash.hide();
}

Splash::Splash(SettingsStore& settings)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), settings_(settings) {
    setObjectName(QStringLiteral("Splash"));
    // These sizes and positions hold only until showPicture fits the window to the picture.
    SetClientSizeTwips(*this, 4560, 3030);
    check1_ = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setFont(ControlFont());
    check1_->setGeometry(TwipsToPixelsX(120), TwipsToPixelsY(1200), TwipsToPixelsX(4215),
                         TwipsToPixelsY(375));
    for (int i = 0; i < 4; ++i) {
        lines_[i] = MakeLine(this, QStringLiteral("Line%1").arg(i + 1));
        lines_[i]->setGeometry(TwipsToPixelsX(240), TwipsToPixelsY(1800 + 240 * i),
                               TwipsToPixelsX(3240), 1);
    }
    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image1_->setGeometry(TwipsToPixelsX(120), TwipsToPixelsY(240), TwipsToPixelsX(1215),
                         TwipsToPixelsY(855));
    image1_->lower();  // the box lies over the picture's lowest strip
    UseDesignColors(*this);
    connect(check1_, &QCheckBox::clicked, this, &Splash::Check1_Click);
}

void Splash::showPicture(const QImage& picture) {
    setWindowTitle(kAppTitle);
    const QPixmap pixmap = QPixmap::fromImage(picture);
    image1_->setPixmap(pixmap);
    const int width = pixmap.width();
    // The window is as tall as the picture plus a strip below it, where the check box sits.
    const int height = pixmap.height() + TwipsToPixelsY(kStripTwips);
    image1_->setGeometry(0, 0, width, height);
    setFixedSize(width, height);
    // The check box's bottom edge sits kCheckGapTwips above the window's bottom edge.
    const int checkTop = height - check1_->height() - TwipsToPixelsY(kCheckGapTwips);
    check1_->move(check1_->x(), checkTop);
    const int reachX = TwipsToPixelsX(kLineReachTwips);
    const int reachY = TwipsToPixelsY(kLineReachTwips);
    lines_[0]->setGeometry(0, 0, 1, reachY);
    lines_[1]->setGeometry(0, 0, reachX, 1);
    // The right and bottom lines lie kEdgeTwips inside the window's edges, while the left and top
    // lines sit on the edges themselves.
    lines_[2]->setGeometry(width - TwipsToPixelsX(kEdgeTwips), 0, 1, reachY);
    lines_[3]->setGeometry(0, height - TwipsToPixelsY(kEdgeTwips), reachX, 1);
    // The lines move to the top of the stacking order, so neither the picture nor the check box
    // covers them.
    for (QFrame* line : lines_) line->raise();
    show();
    CenterForm(*this);
}

void Splash::Check1_Click() {
    // Saves "1" when checked and "0" when cleared; SplashShow reads the value back through
    // LeadingNumber.
    settings_.SaveSetting(kSettingsApplication, kSettingsSection, kShowAgainKey,
                          check1_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace tablemill
