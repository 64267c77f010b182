/*
 * Opens the settings window and checks its colours, partly from palettes and partly from the
 * pixels it draws. One test takes the dark and light preference through menus, tooltips, the reset
 * box and a combo list. The other changes the desktop's accent while the window stays open. Both
 * set their preferences before the window opens, and pending events are run before pixels are
 * read, since painting and restyling may wait in the event queue.
 */
#include "../AppWindowStores.h"
#include "../ViewInput.h"
#include "ManualTime.h"

#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/Pages/GeneralSettingsPage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Only tells which half of the lightness scale a colour is in, so the exact shades of a scheme can
// change without breaking the tests.
bool isDark(const QColor& color)
{
    return color.lightnessF() < 0.5;
}

// Allows 24 of 255 on each channel: for an expected red of 0x20, which is 32, drawn values from 8
// to 56 pass.
bool isNear(const QColor& drawn, const QColor& expected)
{
    return std::abs(drawn.red() - expected.red()) <= 24 && std::abs(drawn.green() - expected.green()) <= 24
           && std::abs(drawn.blue() - expected.blue()) <= 24;
}

// Pixels of the accent's hue, at any shade the style draws it in.
int pixelsOfHue(const QImage& image, const QColor& accent)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor drawn = image.pixelColor(x, y);
            // Hue is an angle, so the distance is taken the shorter way round: 355 and 5 differ by
            // 350 as numbers but by 10 on the circle. Greys have hue -1, and the saturation test
            // keeps them out.
            const int apart = std::abs(drawn.hsvHue() - accent.hsvHue());
            count += drawn.hsvSaturationF() > 0.4 && std::min(apart, 360 - apart) <= 12 ? 1 : 0;
        }
    }
    return count;
}

struct SettingsWindowThemeTest : testing::Test {
    // The appearance object is shared by the whole process. Clearing it in the destructor works
    // even when an ASSERT ends a test early.
    ~SettingsWindowThemeTest() override
    {
        TarrowSystemAppearance::shared().setPortalColorScheme(std::nullopt);
        TarrowSystemAppearance::shared().setPortalAccentColor(std::nullopt);
    }

    // The caller has to hold on to the controller for as long as it uses the window.
    std::unique_ptr<OrvaneSettingsWindowController> openWindow()
    {
        auto controller = std::make_unique<OrvaneSettingsWindowController>(stores.services());
        controller->bringForward();
        runPendingEvents();
        return controller;
    }

    // Emits the list's click signal itself instead of moving a mouse. It takes the first list
    // widget in the window as the categories, and a title that matches no row changes nothing.
    void showCategory(QWidget& window, const QString& title)
    {
        auto* list = window.findChild<QListWidget*>();
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text() == title) {
                emit list->itemClicked(list->item(row));
            }
        }
        runPendingEvents();
    }

    // Belongs to the fixture, so it outlives the controllers that the tests build on its services.
    AppWindowStores stores;
};

TEST_F(SettingsWindowThemeTest, ItsMenusComboListsTooltipsAndResetBoxTakeTheWindowsScheme)
{
    for (const auto preference : {OrvaneInterfaceAppearance::dark, OrvaneInterfaceAppearance::light}) {
        SCOPED_TRACE(std::string(rawValue(preference)));
        stores.preferences.interfaceAppearance.set(preference);
        const bool dark = preference == OrvaneInterfaceAppearance::dark;
        // A new window for each preference; the one from the round before is gone by now.
        auto controller = openWindow();
        QWidget& window = controller->window();

        auto* search = window.findChild<QLineEdit*>();
        // Qt hands this menu to the caller to delete. Declared after the controller, it is deleted
        // before the window.
        std::unique_ptr<QMenu> menu(search->createStandardContextMenu());
        menu->popup(search->mapToGlobal(QPoint(4, 4)));
        runPendingEvents();
        EXPECT_EQ(isDark(menu->palette().color(QPalette::Window)), dark) << "the search field's menu";
        menu->close();

        // Asks for the tooltip directly, with no wait for a resting pointer.
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), search->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(search, &tip);
        EXPECT_EQ(isDark(QToolTip::palette().color(QPalette::ToolTipBase)), dark) << "tooltips";

        auto* general = findView<GeneralSettingsPage>(&window);
        ASSERT_NE(general, nullptr);
        // The box has to open without blocking, because the lines after the click look at it while
        // it is open.
        general->resetButton()->click();
        QMessageBox* box = general->resetConfirmation();
        ASSERT_NE(box, nullptr);
        runPendingEvents();
        EXPECT_EQ(box->text(), "Reset all preferences?");
        EXPECT_EQ(isDark(box->palette().color(QPalette::Window)), dark) << "the reset box";
        // The palette says which colours are meant and the grab shows what was painted; a style
        // can differ between the two.
        EXPECT_EQ(isDark(box->grab().toImage().pixelColor(3, 3)), dark) << "the reset box as drawn";
        // Turns the reset down, so the round goes on with the preferences it set.
        box->reject();
        runPendingEvents();

        showCategory(window, QStringLiteral("Actions"));
        auto* combo = window.findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        runPendingEvents();
        QAbstractItemView* list = combo->view();
        const int last = list->model()->rowCount() - 1;
        const QRect row = list->visualRect(list->model()->index(last, 0));
        // Reads close to the row's left edge, so that the background is sampled and not a letter.
        const QColor drawn = list->viewport()->grab().toImage().pixelColor(row.left() + 2, row.center().y());
        EXPECT_EQ(isDark(drawn), dark) << "the combo box's list, drawn " << drawn.name().toStdString();
        combo->hidePopup();
    }
}

TEST_F(SettingsWindowThemeTest, TheDesktopsAccentColoursTheSelectionAndTheSlider)
{
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::dark);
    stores.preferences.automaticallyClosesUnattendedResults.set(true);
    auto controller = openWindow();
    QWidget& window = controller->window();
    auto* categories = window.findChild<QListWidget*>();
    auto* delay = findView<GeneralSettingsPage>(&window)->autoCloseDelay();
    ASSERT_NE(delay, nullptr);
    // Halfway along, a stretch of groove lies before the handle for the accent to fill.
    delay->slider()->setValue((delay->slider()->minimum() + delay->slider()->maximum()) / 2);

    // The second colour arrives with the window already open, so it shows that the widgets follow
    // a change and do not keep their first accent.
    for (const QColor accent : {QColor(0x20, 0xB0, 0x40), QColor(0xC0, 0x30, 0xA0)}) {
        TarrowSystemAppearance::shared().setPortalAccentColor(accent);
        runPendingEvents();
        // visualItemRect gives viewport coordinates, so the viewport is grabbed and not the whole
        // list, whose frame could shift the pixel.
        const QRect selected = categories->visualItemRect(categories->currentItem());
        const QImage list = categories->viewport()->grab().toImage();
        EXPECT_TRUE(isNear(list.pixelColor(selected.left() + 2, selected.center().y()), accent))
            << "the selected category, drawn "
            << list.pixelColor(selected.left() + 2, selected.center().y()).name().toStdString();
        EXPECT_GT(pixelsOfHue(delay->slider()->grab().toImage(), accent), 10) << "the slider's filled groove";
    }
}

} // namespace
