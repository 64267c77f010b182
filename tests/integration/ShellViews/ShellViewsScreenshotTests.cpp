/*
 * Builds one window with the shell's small views side by side in a dark and a light theme, saves a
 * picture of the screen, and checks that both halves have been drawn. Each column gets its own
 * environment, which is filled with the theme and attached before the child views are created. The
 * event loop then runs so that the window can paint, and pixels that contrast with each background
 * are counted. The counts show only that something is there, not that it looks right.
 */
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/App/Views/TarrowCompactLeadingView.h"
#include "TarrowKit/App/Views/TarrowCompactTrailingView.h"
#include "TarrowKit/App/Views/TarrowMarkView.h"
#include "TarrowKit/App/Views/TarrowPlaceholderHomeView.h"

#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The symbols the shell draws today, and a name without a drawing of ours.
const char* const symbolNames[] = {"house",
                                   "text.bubble",
                                   "exclamationmark.circle.fill",
                                   "exclamationmark.triangle.fill",
                                   "info.circle.fill",
                                   "checkmark.circle.fill",
                                   "sparkles"};

class SymbolRow final : public QWidget {
public:
    // Seven cells of 36 match the seven entries of symbolNames; a change to that list has to be
    // carried into this width and the paint loop. The last symbol spans 222 to 246 of 252.
    explicit SymbolRow(QColor color) : color_(color) { setFixedSize(7 * 36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int index = 0; index < 7; ++index) {
            TarrowSymbolImage::paint(painter, symbolNames[index], QRectF(index * 36 + 6, 6, 24, 24), color_, 2);
        }
    }

private:
    QColor color_;
};

// One column of the gallery drawn with a dark or a light theme on its own background.
std::unique_ptr<QWidget> galleryColumn(TarrowAppearance scheme, TarrowEnvironment& environment)
{
    const bool dark = scheme == TarrowAppearance::dark;
    auto column = std::make_unique<QWidget>();
    // A child widget doesn't fill its own background by default; without this the palette colour
    // below would not show.
    column->setAutoFillBackground(true);
    QPalette palette = column->palette();
    palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
    column->setPalette(palette);
    TarrowAppearancePreferences preferences;
    preferences.chromePalette = dark ? TarrowChromePalette::dark : TarrowChromePalette::light;
    TarrowEnvironmentValues values;
    values.theme = TarrowResolvedTheme::resolve(preferences, scheme, false);
    values.colorScheme = scheme;
    environment.values = values;
    environment.attachTo(column.get());

    auto* layout = new QVBoxLayout(column.get());
    auto* marks = new QHBoxLayout;
    for (const double size : {11.0, 24.0, 28.0}) {
        // The second argument grows with the size: 24 * 7 / 96 is 1.75. `size` is a double, so
        // integer division cuts nothing off.
        marks->addWidget(new TarrowMarkView(size, size * 7 / 96, values.theme.primaryLabel));
    }
    auto* templateLabel = new QLabel;
    templateLabel->setPixmap(
        TarrowMarkView::makeTemplateImage(14, values.theme.primaryLabel)->pixmap(QSize(14, 14), 2.0));
    marks->addWidget(templateLabel);
    marks->addSpacing(24);
    marks->addWidget(new TarrowCompactLeadingView);
    marks->addWidget(new TarrowCompactTrailingView);
    marks->addStretch();
    layout->addLayout(marks);
    layout->addWidget(new SymbolRow(values.theme.primaryLabel));
    auto* home = new TarrowPlaceholderHomeView;
    home->setFixedWidth(520);
    layout->addWidget(home);
    return column;
}

TEST(ShellViewsScreenshotTests, MarksCompactDefaultsPlaceholderAndSymbolsInDarkAndLight)
{
    // The environments are declared before the window, so they outlive the columns attached to
    // them.
    TarrowEnvironment darkEnvironment;
    TarrowEnvironment lightEnvironment;
    QWidget window;
    window.setWindowTitle("Shell views");
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout is already set on the window, so adding a column makes the window its parent and
    // owner; release avoids a second owner.
    layout->addWidget(galleryColumn(TarrowAppearance::dark, darkEnvironment).release());
    layout->addWidget(galleryColumn(TarrowAppearance::light, lightEnvironment).release());
    window.move(40, 40);
    window.show();
    runEventLoopFor(800);

    const QImage screen = window.screen()->grabWindow(0).toImage();
    QDir().mkpath(SHELL_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("SHELL_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(SHELL_SCREENSHOT_FOLDER) + "/shell-views" + suffix + ".png"));

    // Something is drawn in both columns: the dark one has light pixels, the light one dark ones.
    const QImage shot = window.grab().toImage();
    // Both columns hold the same views, with no margin or spacing around them, so the border
    // between them is taken as the middle.
    const int half = shot.width() / 2;
    int lightInDark = 0;
    int darkInLight = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const int gray = qGray(shot.pixel(x, y));
            // The dark background has gray 0 and the light one 255, so an empty column adds
            // nothing to its count; 128 itself counts for neither.
            if (x < half && gray > 128) {
                ++lightInDark;
            } else if (x >= half && gray < 128) {
                ++darkInLight;
            }
        }
    }
    EXPECT_GT(lightInDark, 500);
    EXPECT_GT(darkInLight, 500);
}

} // namespace
