#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/Components/SettingsFeedbackSection.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsPage.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSwitch.h"
#include "Views/Settings/SettingsStackNavigator.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(SettingsSection, ANilTitleMakesNoHeaderAndAnEmptyOneAnEmptyHeader)
{
    SettingsSection untitled(std::nullopt);
    EXPECT_EQ(untitled.header(), nullptr);
    EXPECT_EQ(untitled.findChildren<QLabel*>().size(), 0);

    SettingsSection empty(std::string{});
    ASSERT_NE(empty.header(), nullptr);
    EXPECT_EQ(empty.header()->text(), "");

    SettingsSection titled(std::string("Connection"));
    titled.addRow(new QLabel("one"));
    titled.addRow(new QLabel("two"));
    EXPECT_EQ(titled.rowCount(), 2);
    EXPECT_EQ(titled.header()->text(), "Connection");
}

TEST(SettingsSection, AHiddenRowTakesItsLineAlong)
{
    SettingsSection section(std::string("Notes folder"));
    auto* first = new QLabel("folder");
    auto* second = new QLabel("disconnect");
    section.addRow(first);
    section.addRow(second);
    section.show();
    const int withBoth = section.sizeHint().height();

    section.setRowVisible(second, false);
    QApplication::processEvents();
    EXPECT_FALSE(second->isVisible());
    const int withOne = section.sizeHint().height();
    EXPECT_LT(withOne, withBoth - second->sizeHint().height());

    section.setRowVisible(second, true);
    EXPECT_EQ(section.sizeHint().height(), withBoth);
}

TEST(SettingsSwitch, AClickWritesTheOtherValueAndShowsWhatIsReadBack)
{
    bool stored = false;
    bool refuses = false;
    std::vector<bool> writes;
    SettingsSwitch toggle([&] { return stored; },
                          [&](bool value) {
                              writes.push_back(value);
                              stored = refuses ? stored : value;
                          });
    EXPECT_EQ(toggle.sizeHint(), QSize(36, 22));
    EXPECT_EQ(toggle.focusPolicy(), Qt::TabFocus);

    toggle.click();
    EXPECT_TRUE(toggle.isChecked());
    refuses = true;
    stored = false;
    toggle.refresh();
    toggle.click();
    EXPECT_FALSE(toggle.isChecked()) << "a refused write springs back";
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    toggle.show();
    QApplication::sendEvent(&toggle, &space);
    QApplication::sendEvent(&toggle, &spaceUp);
    EXPECT_EQ(writes, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(toggle.isChecked());

    stored = true;
    toggle.refresh();
    toggle.setAccessibleName("Save results automatically");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Save results automatically");
}

TEST(SettingsSection, ABoxIsOneShadeOffTheWindowInBothSchemes)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_LT(SettingsSection::boxColor(light).lightness(), 236);
    EXPECT_GT(SettingsSection::boxColor(light).lightness(), 220);
    EXPECT_GT(SettingsSection::boxColor(dark).lightness(), 30);
    EXPECT_LT(SettingsSection::boxColor(dark).lightness(), 46);
}

TEST(SettingsRowLabel, DetailIsSecondaryAndBothLinesWrapUnderEachOther)
{
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(palette);
    SettingsLabeledRow row("Launch at login", std::string(300, 'w') + " detail", new QCheckBox, &window);
    const SettingsRowLabel* label = row.label();
    EXPECT_TRUE(label->title()->wordWrap());
    EXPECT_TRUE(label->detail()->wordWrap());
    EXPECT_NEAR(label->detail()->palette().color(QPalette::WindowText).alphaF(), 0.5, 0.01);
    window.resize(400, 200);
    window.show();
    QApplication::processEvents();
    EXPECT_LT(label->title()->geometry().bottom(), label->detail()->geometry().top());
    EXPECT_EQ(label->title()->geometry().left(), label->detail()->geometry().left());
    EXPECT_GT(row.control()->geometry().left(), label->geometry().left());
}

TEST(SettingsFeedbackSection, AnErrorChangesOnlyTheSymbolAndTheColour)
{
    SettingsFeedbackSection section(CredentialFeedback{.message = "OpenAI token saved in the keyring.", .isError = false});
    const QColor success = OrvaneSystemColors::success().resolved(section.palette());
    EXPECT_EQ(section.symbol()->icon(), OrvaneSelectionIcon::system("checkmark.circle.fill"));
    EXPECT_EQ(section.message()->palette().color(QPalette::WindowText), success);
    EXPECT_EQ(section.header(), nullptr);

    section.setFeedback(CredentialFeedback{.message = "OpenAI token saved in the keyring.", .isError = true});
    EXPECT_EQ(section.symbol()->icon(), OrvaneSelectionIcon::system("exclamationmark.triangle.fill"));
    EXPECT_EQ(section.message()->palette().color(QPalette::WindowText),
              OrvaneSystemColors::warning().resolved(section.palette()));
    EXPECT_EQ(section.symbol()->palette().color(QPalette::WindowText),
              OrvaneSystemColors::warning().resolved(section.palette()));
    EXPECT_EQ(section.message()->text(), "OpenAI token saved in the keyring.");
}

TEST(SettingsNavigator, APageFindsItsNavigatorAndOpensOneDetailAtATime)
{
    int made = 0;
    auto* page = new SettingsPage;
    auto* section = new SettingsSection(std::string("Connections"));
    auto* link = new QToolButton;
    section->addRow(link);
    page->addSection(section);
    SettingsStackNavigator navigator(page, [&](const SettingsRoute& route) {
        ++made;
        return new QLabel(QString::fromStdString(route.title()));
    });
    EXPECT_EQ(SettingsNavigator::of(link), &navigator);
    QWidget elsewhere;
    EXPECT_EQ(SettingsNavigator::of(&elsewhere), nullptr);

    SettingsNavigator::of(link)->open(SettingsRoute::aiConnection(AIConnectionOption::gemini));
    EXPECT_EQ(navigator.title()->text(), "Google Gemini");
    EXPECT_EQ(navigator.currentWidget(), navigator.detailPage()->parentWidget());
    navigator.open(SettingsRoute::aiConnection(AIConnectionOption::gemini)); // already shown
    EXPECT_EQ(made, 1);
    navigator.open(SettingsRoute::aiConnection(AIConnectionOption::chatGPT));
    EXPECT_EQ(navigator.title()->text(), "ChatGPT");
    EXPECT_EQ(made, 2);

    navigator.backButton()->click();
    EXPECT_EQ(navigator.currentWidget(), page);
    EXPECT_EQ(navigator.currentRoute(), std::nullopt);
}

TEST(SettingsRoute, EqualAndHashedByCaseAndPayload)
{
    const auto gemini = SettingsRoute::aiConnection(AIConnectionOption::gemini);
    EXPECT_EQ(gemini, SettingsRoute::aiConnection(AIConnectionOption::gemini));
    EXPECT_NE(gemini, SettingsRoute::aiConnection(AIConnectionOption::claude));
    EXPECT_EQ(std::hash<SettingsRoute>{}(gemini), std::hash<SettingsRoute>{}(SettingsRoute::aiConnection(AIConnectionOption::gemini)));
    EXPECT_EQ(SettingsRoute::aiConnection(AIConnectionOption::openAIAPIKey).title(), "OpenAI API");
}
