#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/Components/SettingsFeedbackSection.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsPage.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "Views/Settings/SettingsRootView.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
    SettingsFeedbackSection section(
        CredentialFeedback{.message = "OpenAI token saved in the keyring.", .isError = false});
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

// A root view over pages that only show where they are, with a link on each category page.
struct NavigatedRoot {
    int made = 0;
    SettingsRootView root{SettingsPageMakers{
                              .categoryPage = [this](SettingsCategory category) -> QWidget* {
                                  ++made;
                                  auto* page = new SettingsPage;
                                  auto* section =
                                      new SettingsSection(std::string(SettingsCategoryText::title(category)));
                                  section->addRow(new QToolButton);
                                  page->addSection(section);
                                  return page;
                              },
                              .detailPage = [this](const SettingsRoute&) -> QWidget* {
                                  ++made;
                                  return new QLabel("detail");
                              },
                              .detailTitle =
                                  [](const SettingsRoute& route) {
                                      return std::holds_alternative<SettingsRoute::Plugin>(route.value)
                                                 ? std::string("Plugin")
                                                 : std::string("ChatGPT");
                                  },
                          },
                          {}};
};

// The most opaque pixel of the button's icon as drawn in `mode`.
int strongestAlpha(const QToolButton& button, QIcon::Mode mode)
{
    const QImage image =
        button.icon().pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        }
    }
    return strongest;
}

TEST(SettingsNavigation, BackAndForwardLookFaintWhileThereIsNowhereToGoInBothPalettes)
{
    NavigatedRoot navigated;
    for (const QColor text : {QColor(Qt::black), QColor(Qt::white)}) {
        QPalette palette = navigated.root.palette();
        palette.setColor(QPalette::WindowText, text);
        navigated.root.setPalette(palette);
        for (const QToolButton* button : {navigated.root.backButton(), navigated.root.forwardButton()}) {
            EXPECT_GT(strongestAlpha(*button, QIcon::Normal), 200);
            EXPECT_LT(strongestAlpha(*button, QIcon::Disabled), 100) << "a disabled chevron is faint";
        }
    }
}

TEST(SettingsAccessibility, AScreenReaderMeetsASectionTitleBeforeItsRowsAndTheSearchCanBeCleared)
{
    SettingsSection section(std::string("Startup"));
    section.addRow(new QCheckBox("Launch at login"));
    QAccessibleInterface* sectionFace = QAccessible::queryAccessibleInterface(&section);
    ASSERT_NE(sectionFace, nullptr);
    ASSERT_EQ(sectionFace->childCount(), 2);
    EXPECT_EQ(sectionFace->child(0)->text(QAccessible::Name), "Startup");

    NavigatedRoot navigated;
    navigated.root.searchField()->setText("zzz");
    const auto buttons = navigated.root.searchField()->findChildren<QToolButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QToolButton* clear : buttons) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QToolButton*>(clear))->text(QAccessible::Name),
                  "Clear search");
    }
}

TEST(SettingsNavigation, EveryStepIsOneHistoryEntryAndBackAndForwardWalkThem)
{
    using Location = SettingsNavigationModel::Location;
    NavigatedRoot navigated;
    SettingsRootView& root = navigated.root;
    EXPECT_EQ(root.title()->text(), "General");
    EXPECT_FALSE(root.backButton()->isEnabled());
    EXPECT_FALSE(root.forwardButton()->isEnabled());

    // A page's link finds the root view and opens a detail as a history step.
    auto* link = root.page()->findChild<QToolButton*>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(SettingsNavigator::of(link), &root);
    QWidget elsewhere;
    EXPECT_EQ(SettingsNavigator::of(&elsewhere), nullptr);
    root.navigate(SettingsCategory::ai);
    SettingsNavigator::of(root.page()->findChild<QToolButton*>())
        ->open(SettingsRoute::aiConnection(AIConnectionOption::chatGPT));
    root.open(SettingsRoute::aiConnection(AIConnectionOption::chatGPT)); // already shown: nothing recorded
    EXPECT_EQ(root.navigation().backHistory(),
              (std::vector<Location>{SettingsCategory::general, SettingsCategory::ai}));
    EXPECT_EQ(navigated.made, 3);

    root.backButton()->click();
    root.backButton()->click();
    EXPECT_EQ(root.title()->text(), "General");
    root.forwardButton()->click();
    root.forwardButton()->click();
    EXPECT_EQ(root.title()->text(), "ChatGPT");
    EXPECT_EQ(root.navigation().selectedCategory(), SettingsCategory::ai);
    EXPECT_EQ(root.categoryList()->currentRow(), 2) << "the parent category stays highlighted";
    EXPECT_FALSE(root.forwardButton()->isEnabled());

    // After Back, a new step drops the forward history.
    root.goBack();
    EXPECT_TRUE(root.forwardButton()->isEnabled());
    root.categoryList()->item(6)->setSelected(true);
    emit root.categoryList()->itemClicked(root.categoryList()->item(6));
    EXPECT_EQ(root.title()->text(), "About");
    EXPECT_FALSE(root.forwardButton()->isEnabled());

    // Written detail paths: a pop counts as Back, an empty path over no detail does nothing.
    SettingsNavigationModel model;
    model.setDetailPath({});
    EXPECT_TRUE(model.backHistory().empty());
    model.setDetailPath({SettingsRoute::plugin(OrvanePluginID::notion)});
    EXPECT_EQ(model.selectedCategory(), SettingsCategory::plugins);
    model.setDetailPath({});
    EXPECT_EQ(model.currentLocation(), Location(SettingsCategory::general));
    model.selectInSidebar(std::nullopt);
    EXPECT_EQ(model.forwardHistory().size(), 1u);
}

TEST(SettingsNavigation, SearchingFiltersTheListOnlyAndSaysWhenNothingMatches)
{
    using enum SettingsCategory;
    const struct {
        const char* query;
        std::vector<SettingsCategory> expected;
    } cases[] = {
        {"API KEY", {ai}},
        {"display", {appearance}},
        {"   ", {general, actions, ai, appearance, shortcuts, plugins, about}},
        {" login startup ", {general}},
        {"startup login", {}},
        {"up", {general, about}},
        {"zzz", {}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SettingsNavigationModel::filteredCategories(QString::fromUtf8(testCase.query)), testCase.expected)
            << testCase.query;
    }

    NavigatedRoot navigated;
    SettingsRootView& root = navigated.root;
    root.navigate(plugins);
    root.searchField()->setText("zzz");
    EXPECT_TRUE(root.noResults()->isVisibleTo(&root));
    EXPECT_FALSE(root.categoryList()->isVisibleTo(&root));
    EXPECT_NE(
        root.noResults()->findChild<QLabel*>()->text().indexOf(QString::fromUtf8("No Results for \u201Czzz\u201D")),
        -1);
    root.searchField()->setText("display");
    EXPECT_TRUE(root.categoryList()->item(5)->isHidden());
    EXPECT_FALSE(root.categoryList()->item(3)->isHidden());
    EXPECT_EQ(root.title()->text(), "Plugins") << "the page and the histories stay";
    EXPECT_EQ(root.navigation().backHistory().size(), 1u);
}

TEST(SettingsRoute, EqualAndHashedByCaseAndPayload)
{
    const auto gemini = SettingsRoute::aiConnection(AIConnectionOption::gemini);
    EXPECT_EQ(gemini, SettingsRoute::aiConnection(AIConnectionOption::gemini));
    EXPECT_NE(gemini, SettingsRoute::aiConnection(AIConnectionOption::claude));
    EXPECT_NE(SettingsRoute::plugin(OrvanePluginID::notion), SettingsRoute::plugin(OrvanePluginID::obsidian));
    EXPECT_EQ(std::hash<SettingsRoute>{}(gemini),
              std::hash<SettingsRoute>{}(SettingsRoute::aiConnection(AIConnectionOption::gemini)));
    EXPECT_NE(std::hash<SettingsRoute>{}(SettingsRoute::plugin(OrvanePluginID::notion)),
              std::hash<SettingsRoute>{}(SettingsRoute::plugin(OrvanePluginID::obsidian)));
}
