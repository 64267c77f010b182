/*
 * Builds a settings window from the page, section, row and feedback components, shows it in a
 * light and a dark palette side by side, and follows one link to its detail page. The constructor
 * first makes the whole category page, then hands it to a navigator through callbacks that also
 * build detail pages and their titles on request. A real click on the Gemini link asks the
 * navigator around that button to open a route, and the test reads the result from the navigator's
 * state and title. Waiting is done by a polling loop that runs Qt's events, since no other event
 * loop is running in the test.
 */
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Settings/Components/SettingsFeedbackSection.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsPage.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/SettingsRootView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Polls until the condition holds or the time is over. The condition is tested before the clock,
// so one that already holds returns true at once, even with a limit of 0. Passing a condition that
// is never true turns this into a plain pause that still handles events.
bool settingsKitWaitFor(const std::function<bool()>& done, int milliseconds = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        // Without this call the windows would get no expose, paint or click events, and the
        // awaited conditions could not come true. The short sleep after it keeps the loop from
        // using a whole processor core.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Saves the whole screen, so both windows land in one picture. A failed save is recorded as a test
// failure but returns from this helper alone, and the calling test goes on.
void saveSettingsScreen(const QString& name)
{
    QDir().mkpath(SELECTION_SCREENSHOT_FOLDER);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString suffix = qEnvironmentVariable("SELECTION_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(SELECTION_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

// Starts from the application's palette, so roles not set here keep its colours in both schemes.
// setColor without a colour group applies to active, inactive and disabled widgets alike, and the
// highlight is the same for light and dark.
QPalette schemePalette(bool dark)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(236, 236, 236));
    palette.setColor(QPalette::WindowText, dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
    palette.setColor(QPalette::Text, dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
    palette.setColor(QPalette::Button, dark ? QColor(60, 60, 64) : QColor(250, 250, 250));
    palette.setColor(QPalette::ButtonText, dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
    palette.setColor(QPalette::Base, dark ? QColor(44, 44, 46) : QColor(255, 255, 255));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    return palette;
}

// A page composed from the kit: titled and untitled sections, labelled rows with a switch and
// a picker, connection links that open their page in the navigator, and feedback lines.
struct SettingsKitWindow {
    QWidget window;
    // This pointer and the next borrow from the widget tree: the layouts make the window the
    // owner, so they must not be used after it or deleted by hand.
    SettingsRootView* navigator = nullptr;
    QPushButton* geminiLink = nullptr;

    explicit SettingsKitWindow(bool dark)
    {
        window.setWindowTitle(dark ? "Settings (dark)" : "Settings (light)");
        // Set on the window so that the widgets placed in it later inherit the scheme; the
        // components are not told about it one by one.
        window.setPalette(schemePalette(dark));
        window.setAutoFillBackground(true);
        auto* page = new SettingsPage;
        auto* connections = new SettingsSection(std::string("Connections"));
        for (const auto option : {AIConnectionOption::chatGPT, AIConnectionOption::gemini}) {
            auto* link = new QPushButton("Open");
            // The button is also the context object, so the connection ends with it. Both captures
            // are copies, because the loop variables are gone by the time of a click.
            QObject::connect(link, &QPushButton::clicked, link, [link, option] {
                // The navigator is looked up at the click and not here, because the button has
                // none around it until the page is handed to the navigator at the end of the
                // constructor.
                SettingsNavigator::of(link)->open(SettingsRoute::aiConnection(option));
            });
            if (option == AIConnectionOption::gemini) {
                geminiLink = link;
            }
            connections->addRow(new SettingsLabeledRow(std::string(displayName(option)), "Needs setup", link));
        }
        page->addSection(connections);

        auto* model = new SettingsSection(std::string("Model"));
        auto* picker = new OrvaneSelectionPicker("Choose a model", "Search models", "Model",
                                                 OrvaneSelectionPickerChrome::standard);
        picker->setSections({{"latest",
                              "Latest",
                              {QColor(52, 168, 83), QColor(48, 209, 88)},
                              {{.value = "gemini-2.5-pro",
                                .title = "Gemini 2.5 Pro with a title long enough to be cut in the middle",
                                .icon = OrvaneSelectionIcon::system("sparkles"),
                                .searchTerms = {}}}}});
        picker->setSelection("gemini-2.5-pro");
        model->addRow(new SettingsLabeledRow("Model", "Used for every summary and translation.", picker));
        // Shows the same choices in the embedded style, added to the section directly and not
        // inside a labelled row, so both looks can be compared in one picture.
        auto* embedded = new OrvaneSelectionPicker("Choose a model", "Search models", "Model",
                                                   OrvaneSelectionPickerChrome::embedded);
        embedded->setSections(picker->sections());
        embedded->setSelection("gemini-2.5-pro");
        model->addRow(embedded);
        model->addRow(
            new SettingsLabeledRow("Use as default",
                                   "A long explanation that wraps within its row, because no line limit is set "
                                   "anywhere in these rows, and the title stays above it.",
                                   new QCheckBox));
        page->addSection(model);
        page->addSection(
            new SettingsFeedbackSection({.message = "Gemini token saved in the keyring.", .isError = false}));
        page->addSection(
            new SettingsFeedbackSection({.message = "Keyring error: the collection is locked.", .isError = true}));
        // No title is passed, as opposed to an empty one, which is how a section without a header
        // is asked for.
        auto* untitled = new SettingsSection(std::nullopt);
        untitled->addRow(new QLabel("An untitled section has no header."));
        page->addSection(untitled);

        const auto title = [](const SettingsRoute& route) {
            // std::get throws std::bad_variant_access for a route of another kind. That holds here
            // because the links open AI connection routes and nothing else in this window opens a
            // detail page.
            return std::string(displayName(std::get<SettingsRoute::AIConnection>(route.value).option));
        };
        // The category page was built beforehand and the same pointer is returned whatever
        // category is asked for, while a detail page is made anew on every call. The title
        // function is copied into the detail callback because it is a local of this constructor.
        navigator = new SettingsRootView({.categoryPage = [page](SettingsCategory) -> QWidget* { return page; },
                                          .detailPage = [title](const SettingsRoute& route) -> QWidget* {
                                              auto* detail = new SettingsPage;
                                              auto* section = new SettingsSection(std::string("API key"));
                                              // The null control gives a row of text alone, with
                                              // nothing at its trailing edge.
                                              section->addRow(new SettingsLabeledRow(
                                                  title(route) + " key", "Stored securely in the keyring.", nullptr));
                                              detail->addSection(section);
                                              return detail;
                                          },
                                          .detailTitle = title},
                                         {});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(560, 600);
        // The light window covers x 40 to 599 and the dark one starts at 660, so neither hides the
        // other in the screenshot or takes the other's click.
        window.move(dark ? 660 : 40, 40);
        window.show();
        // The handle is tested for null before it is asked about exposure. The fixed pause that
        // follows gives both the window and its content time to be painted before a picture is
        // taken.
        EXPECT_TRUE(settingsKitWaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        settingsKitWaitFor([] { return false; }, 300);
    }
};

} // namespace

// The dark window is there for the picture; the click and the checks after it use the light one.
TEST(SettingsKitIntegration, PagesInBothSchemesAndALinkOpeningItsPage)
{
    SettingsKitWindow light(false);
    SettingsKitWindow dark(true);
    saveSettingsScreen("settings-kit");

    // Read after both windows are shown, since the layout has placed the button by then and its
    // global position is the one on screen.
    const QPoint link = light.geminiLink->mapToGlobal(light.geminiLink->rect().center());
    // The exit code is asserted so that a missing or failing xdotool stops the test here, and not
    // later as a click without effect.
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(link.x()), QString::number(link.y())}), 0);
    settingsKitWaitFor([] { return false; }, 60);
    ASSERT_EQ(QProcess::execute("xdotool", {"click", "1"}), 0);
    // The detail is empty while the category page is shown, so a value means that the click
    // reached the button and the navigator accepted the route.
    ASSERT_TRUE(settingsKitWaitFor([&] { return light.navigator->navigation().detail().has_value(); }));
    EXPECT_EQ(light.navigator->navigation().detail(), SettingsRoute::aiConnection(AIConnectionOption::gemini));
    // The text comes from the detailTitle callback, so this also checks that the route reaching it
    // is the one that was opened.
    EXPECT_EQ(light.navigator->title()->text(), "Google Gemini");
    settingsKitWaitFor([] { return false; }, 200);
    saveSettingsScreen("settings-kit-detail");
}
