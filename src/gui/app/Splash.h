#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QFrame;
class QImage;
class QLabel;

namespace tablemill {

class SettingsStore;
class Windows;

inline const QString kShowAgainKey = QStringLiteral("ShowAgain");

// The value of a "ShowAgain" text: its leading number ("2abc" counts as 2), 0 when it does not
// begin with one. 0 means the splash is shown.
double LeadingNumber(const QString& text);

// The picture the splash shows: the first ordinary file (by name) of program folder/Splash;
// empty when there is none.
QString SplashPicturePath(const QString& programFolder);

// Shows the splash for 4 seconds when it is due: "ShowAgain" is 0 and the Splash folder's first
// file is a picture. Returns after it is hidden again, or at once.
void SplashShow(Windows& windows);

// The borderless start-up window: the picture, a 300-twip strip below it with the "Hide this at
// next startup" box, and four lines as its border.
class Splash : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kStripTwips = 300;
    static constexpr int kCheckGapTwips = 20;

    explicit Splash(SettingsStore& settings);

    // Sizes the window to the picture plus the strip, places the box and the border, shows the
    // window and centres it.
    void showPicture(const QImage& picture);

    void Check1_Click();

  private:
    SettingsStore& settings_;
    QLabel* image1_;
    QCheckBox* check1_;
    QFrame* lines_[4];
};

}  // namespace tablemill
