/*
 * Checks that colours and fonts from a theme reach labels, opened windows, drawn list rows and
 * tooltips. The tests build a light or dark theme from a small palette, put it on a window with
 * TarrowWindowTheme::apply, and compare what the widgets then report with what the theme holds.
 * Some then apply a second theme to the same window, so a colour read once and kept would fail.
 * The last test takes the theme from an attached environment in place of apply. The widgets are
 * real, so tests that open windows let pending events run before they compare.
 */
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/App/Theme/TarrowLabel.h"
#include "TarrowKit/App/Theme/TarrowSystemColors.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"
#include "TarrowKit/TarrowPainting.h"
#include "ManualTime.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds the palette by hand, so the results do not depend on the desktop's colours, and lets
// TarrowTheme::derived work out the rest. The scheme is not passed on, so the light or dark side
// of the theme has to follow from these colours.
TarrowTheme themeOf(TarrowAppearance scheme)
{
    const bool dark = scheme == TarrowAppearance::dark;
    QPalette palette(dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xf6, 0xf6, 0xf6),
                     dark ? QColor(0x2b, 0x2b, 0x2d) : QColor(0xec, 0xec, 0xec));
    palette.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x20) : Qt::white);
    palette.setColor(QPalette::WindowText, dark ? QColor(0xe8, 0xe8, 0xea) : QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    palette.setColor(QPalette::ToolTipBase, palette.color(QPalette::Base));
    palette.setColor(QPalette::ToolTipText, palette.color(QPalette::WindowText));
    palette.setColor(QPalette::Highlight, QColor(0xd0, 0x30, 0x80));
    return TarrowTheme::derived(palette);
}

// lightnessF runs from 0 to 1. The dark window colour 2b2b2d gives about 0.17 and the light one
// ececec about 0.93, so the middle separates them with room to spare.
bool isDark(const QColor& color)
{
    return color.lightnessF() < 0.5;
}

// Delivers the tooltip event straight to the widget, so a test needs no hovering pointer and no
// waiting; the event has been handled when sendEvent returns.
void showTip(QWidget* widget)
{
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(widget, &event);
}

TEST(TarrowLabelTests, EachRoleTakesItsColourFromTheWindowsThemeAndFollowsAChangeOfTheme)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::vector<std::pair<TarrowTextRole, TarrowLabel*>> labels;
    for (const auto role :
         {TarrowTextRole::primary, TarrowTextRole::secondary, TarrowTextRole::tertiary, TarrowTextRole::accent,
          TarrowTextRole::warning, TarrowTextRole::success, TarrowTextRole::destructive}) {
        // Nested one level down, as labels sit in rows and sections.
        auto* row = new QWidget;
        auto* label = new TarrowLabel(QStringLiteral("Text"), role, row);
        layout->addWidget(row);
        labels.emplace_back(role, label);
    }
    // Light comes twice, so the last pass also shows that nothing of the dark theme stays behind
    // in a label.
    for (const auto scheme : {TarrowAppearance::light, TarrowAppearance::dark, TarrowAppearance::light}) {
        const TarrowTheme theme = themeOf(scheme);
        TarrowWindowTheme::apply(&window, theme);
        for (const auto& [role, label] : labels) {
            EXPECT_EQ(label->textColor(), theme.color(role)) << static_cast<int>(role);
        }
    }
    const TarrowTheme dark = themeOf(TarrowAppearance::dark);
    EXPECT_EQ(dark.color(TarrowTextRole::warning), TarrowSystemColors::orange.dark);
    EXPECT_EQ(dark.color(TarrowTextRole::secondary), withOpacity(dark.primaryText, 0.5));

    // A label moved into another themed window takes that window's colours.
    QWidget other;
    TarrowWindowTheme::apply(&other, themeOf(TarrowAppearance::dark));
    TarrowLabel* moved = labels.front().second;
    // The label has to be light before the move, so that the dark text colour expected afterwards
    // can come from the new parent alone.
    TarrowWindowTheme::apply(&window, themeOf(TarrowAppearance::light));
    moved->setParent(&other);
    EXPECT_EQ(moved->textColor(), dark.primaryText);
}

TEST(TarrowLabelTests, TakesTheThemesFontForItsStyleAndDrawsDisabledInTheDisabledColour)
{
    QWidget window;
    TarrowTheme theme = themeOf(TarrowAppearance::dark);
    theme.palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x7e));
    theme.type.headline = TarrowFontSpec{15, QFont::Bold};
    TarrowWindowTheme::apply(&window, theme);
    auto* label = new TarrowLabel(QStringLiteral("Title"), TarrowTextRole::primary, &window);
    label->setTextStyle(TarrowTextStyle::headline);
    EXPECT_EQ(label->font(), theme.type.headline.font());
    label->setEnabled(false);
    EXPECT_EQ(label->textColor(), QColor(0x7a, 0x7a, 0x7e));
}

struct OpenedWindowCase {
    const char* what;
    // Opens something on behalf of the owner and returns the widget whose palette is to be
    // compared. The test deletes it when it has no parent; otherwise it goes with the owner's
    // window.
    std::function<QWidget*(QWidget* owner)> open;
};

TEST(TarrowWindowThemeTests, WhatAWindowOpensTakesItsThemeInEitherScheme)
{
    const OpenedWindowCase cases[] = {
        {"menu",
         [](QWidget* owner) {
             auto* menu = new QMenu(owner);
             menu->addAction(QStringLiteral("Item"));
             menu->popup(owner->mapToGlobal(QPoint(4, 4)));
             return menu;
         }},
        {"message box",
         [](QWidget* owner) {
             auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Reset?"), QString(), QMessageBox::Cancel,
                                         owner->window());
             box->open();
             return box;
         }},
        {"box without a parent that follows its owner",
         [](QWidget* owner) {
             auto* box =
                 new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Remove?"), QString(), QMessageBox::Cancel);
             // The box has no parent to take a theme from, so this call is its one link to the
             // owner's window, and it is made before the box is shown.
             TarrowWindowTheme::follow(box, owner);
             box->show();
             return box;
         }},
        {"combo box list",
         [](QWidget* owner) {
             auto* combo = new QComboBox(owner);
             combo->addItems({QStringLiteral("Short"), QStringLiteral("Long")});
             combo->show();
             combo->showPopup();
             // The popup is a window of its own around the list view, so the comparison needs that
             // window and not the combo box.
             return combo->view()->window();
         }},
    };
    for (const auto& example : cases) {
        for (const auto scheme : {TarrowAppearance::dark, TarrowAppearance::light}) {
            QWidget window;
            auto* owner = new QWidget(&window);
            window.resize(200, 120);
            window.show();
            const TarrowTheme theme = themeOf(scheme);
            TarrowWindowTheme::apply(&window, theme);
            QWidget* opened = example.open(owner);
            runPendingEvents();
            EXPECT_EQ(opened->palette().color(QPalette::Window), theme.palette.color(QPalette::Window)) << example.what;
            EXPECT_EQ(opened->palette().color(QPalette::Base), theme.palette.color(QPalette::Base)) << example.what;

            // A new theme reaches a window already open.
            const TarrowTheme other =
                themeOf(scheme == TarrowAppearance::dark ? TarrowAppearance::light : TarrowAppearance::dark);
            TarrowWindowTheme::apply(&window, other);
            // No events are run between apply and this check, so the new theme has to reach the
            // open window within the apply call.
            EXPECT_EQ(isDark(opened->palette().color(QPalette::Window)), other.scheme == TarrowAppearance::dark)
                << example.what;
            opened->close();
            // The parentless box would outlive the stack window, so it is deleted here; the others
            // have a parent in that window and are destroyed with it.
            if (!opened->parentWidget()) {
                delete opened;
            }
        }
    }
}

TEST(TarrowWindowThemeTests, AComboBoxListDrawsItsRowsInTheThemesColours)
{
    // Polished (by its size hint) before it joins the window, as pages build their rows.
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Short"), QStringLiteral("Medium"), QStringLiteral("Long")});
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->sizeHint();
    QWidget window;
    combo->setParent(&window);
    window.resize(240, 80);
    const TarrowTheme theme = themeOf(TarrowAppearance::dark);
    TarrowWindowTheme::apply(&window, theme);
    window.show();
    combo->setCurrentIndex(0);
    combo->showPopup();
    runPendingEvents();
    QAbstractItemView* list = combo->view();
    // Row 2 is measured because row 0 is the current one, and a current row may be drawn in the
    // highlight colour instead of the plain background.
    const QRect unselected = list->visualRect(list->model()->index(2, 0));
    const QImage rows = list->viewport()->grab().toImage();
    // The middle of the row's left margin: the row's own background, not its text.
    const QColor drawn = rows.pixelColor(unselected.left() + 2, unselected.center().y());
    EXPECT_TRUE(isDark(drawn)) << drawn.name().toStdString();
    combo->hidePopup();
}

TEST(TarrowWindowThemeTests, TooltipsTakeTheThemeOfTheWidgetTheyAreFor)
{
    // Taken before a tip is shown, as QToolTip keeps one palette for the whole application and the
    // themed tip changes it. The plain widget comes second below, so the desktop colours have to
    // be put back for it.
    const QPalette desktop = QToolTip::palette();
    QWidget themed;
    const TarrowTheme theme = themeOf(TarrowAppearance::dark);
    TarrowWindowTheme::apply(&themed, theme);
    auto* button = new QWidget(&themed);
    QWidget plain;

    showTip(button);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), theme.palette.color(QPalette::ToolTipBase));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), theme.palette.color(QPalette::ToolTipText));
    showTip(&plain);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), desktop.color(QPalette::ToolTipBase))
        << "a window without a theme keeps the desktop's tooltips";
}

TEST(TarrowWindowThemeTests, InsideThePanelsEnvironmentViewsTakeThePanelsTheme)
{
    const TarrowResolvedTheme resolved =
        TarrowResolvedTheme::resolve(TarrowAppearancePreferences::default_(), TarrowAppearance::dark, false);
    TarrowEnvironmentValues values = TarrowEnvironmentValues::defaults();
    values.theme = resolved;
    values.colorScheme = TarrowAppearance::dark;
    // The environment carries just the two fields named in the mask. The label and the dialog have
    // to get their colours from those, as no window theme is applied in this test.
    TarrowEnvironment environment(values, TarrowEnvironment::theme | TarrowEnvironment::colorScheme);
    QWidget panelRoot;
    environment.attachTo(&panelRoot);
    auto* view = new QWidget(&panelRoot);
    auto* label = new TarrowLabel(QStringLiteral("Caption"), TarrowTextRole::secondary, view);
    EXPECT_EQ(label->textColor(), resolved.secondaryLabel);

    panelRoot.show();
    // QPointer turns null if the box is destroyed, so the assertion below covers a box that is
    // gone as well as one that is hidden.
    QPointer<QMessageBox> box = TarrowConfirmationDialog::openOverPanel(
        view, {QStringLiteral("Remove?"), QString(), QStringLiteral("Remove"), true}, [](bool) {});
    runPendingEvents();
    ASSERT_TRUE(box && box->isVisible());
    EXPECT_EQ(box->palette().color(QPalette::Window),
              tarrowChromePalette(TarrowAppearance::dark).color(QPalette::Window));
    EXPECT_EQ(box->palette().color(QPalette::Highlight), resolved.accent);
    box->reject();
}

} // namespace
