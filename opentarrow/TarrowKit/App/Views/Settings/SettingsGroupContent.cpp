/*
 * Builds the rows of one settings group and keeps its toggle rows in step with the app state. The
 * constructor walks the group's items, skips those the configuration hides, and gets each row from
 * builtInRow or from a host section's content builder. Toggle rows are replaced rather than
 * updated: a preference change queues one refresh, which swaps the rows whose value differs. The
 * reset row goes through confirmReset, whose flag drives the hold on the panel and whose answer
 * decides whether the reset runs.
 */
#include "TarrowKit/App/Views/Settings/SettingsGroupContent.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsSection.h"
#include "TarrowKit/App/Views/Settings/SettingsAboutCard.h"
#include "TarrowKit/App/Views/Settings/SettingsDataCommandRow.h"
#include "TarrowKit/App/Views/Settings/SettingsGroupActions.h"
#include "TarrowKit/App/Views/Settings/SettingsHotkeyFailureRow.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRow.h"
#include "TarrowKit/App/Views/Settings/TarrowAppearanceSettingsSection.h"
#include "TarrowKit/App/Views/Shared/SettingActionLine.h"
#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"

#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Item = TarrowBuiltInSettingsItem;

bool isAppearanceItem(Item item)
{
    return item == Item::theme || item == Item::surface || item == Item::layout || item == Item::accent
           || item == Item::backdropStrength;
}

// A configuration that shows `item` alone.
TarrowBuiltInSettingsConfiguration showingOnly(Item item)
{
    TarrowBuiltInSettingsConfiguration configuration;
    // The configuration names what is hidden, not what is shown, so showing one item means hiding
    // the others.
    for (const Item other : EnumCases<Item>::values) {
        if (other != item) {
            configuration.hiddenItems.insert(other);
        }
    }
    return configuration;
}

bool toggleIsOn(const AppState& appState, Item item)
{
    const TarrowAppearancePreferences& preferences = appState.appearancePreferences();
    // Any item other than stayExpanded reads the haptic preference, so pass only the two toggle
    // items.
    return item == Item::stayExpanded ? preferences.keepTarrowOpen : preferences.hapticFeedbackEnabled;
}

} // namespace

SettingsGroupContent::SettingsGroupContent(AppState& appState, TarrowSettingsGroup group, Inputs inputs,
                                           QWidget* parent)
    : TarrowEnvironmentView(parent), appState_(appState), group_(std::move(group)), inputs_(std::move(inputs))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(static_cast<int>(std::lround(environment().metrics.settingsGroupSpacing)));
    for (const TarrowSettingsGroupItem& item : group_.items) {
        if (!inputs_.configuration.isVisible(item, inputs_.hostSections)) {
            continue;
        }
        QWidget* row = nullptr;
        if (const auto* builtIn = std::get_if<Item>(&item.value)) {
            row = builtInRow(*builtIn);
        } else {
            const std::string& id = std::get<TarrowSettingsGroupItem::HostSection>(item.value).id;
            const auto section = std::ranges::find_if(
                inputs_.hostSections, [&id](const TarrowSettingsSection& candidate) { return candidate.id == id; });
            // A section without a content builder, or whose builder returns null, adds no row.
            std::unique_ptr<QWidget> content = section->content ? section->content() : nullptr;
            // Given up by the unique_ptr because addWidget below makes the row a child of this
            // view, which then deletes it.
            row = content.release();
        }
        if (row) {
            column_->addWidget(row);
            rows_.push_back(row);
        }
    }
    if (inputs_.clock) {
        TarrowKeepsExpanded::whileTrue(this, showsResetConfirmation_, *inputs_.clock);
    }
    // The loop above filled toggles_ through builtInRow, so this check has to come after it; a
    // group without toggle rows needs no subscription.
    if (!toggles_.empty()) {
        // Observers hear of a change before the state holds it: refresh on the next turn.
        subscriptions_.push_back(
            appState_.appearancePreferencesPublisher().sink([this](const auto&) { scheduleToggleRefresh(); }));
    }
}

SettingsGroupContent::~SettingsGroupContent()
{
    // Drops the callbacks that capture this view and one of its child rows. An open box is then
    // rejected while the members its answer callback uses still exist.
    subscriptions_.clear();
    if (confirmation_) {
        confirmation_->reject();
    }
}

QWidget* SettingsGroupContent::builtInRow(Item item)
{
    // These items share one section class, so each gets its own section narrowed to that single
    // item.
    if (isAppearanceItem(item)) {
        return new TarrowAppearanceSettingsSection(appState_, showingOnly(item));
    }
    switch (item) {
    case Item::display:
        if (!inputs_.screens || !inputs_.displayIdentities) {
            // The constructor skips a null row, so the item leaves no gap in the column.
            return nullptr;
        }
        return new DisplaySettingsSection(appState_, *inputs_.screens, *inputs_.displayIdentities, inputs_.clock);
    case Item::globalShortcut: {
        auto* shortcut = new QWidget;
        auto* layout = new QVBoxLayout(shortcut);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(static_cast<int>(std::lround(environment().metrics.settingsGroupSpacing)));
        layout->addWidget(new SettingsShortcutRow(appState_));
        // Takes no room while only the global shortcut failed, or nothing did.
        auto* failures = new SettingsHotkeyFailureRow(appState_);
        layout->addWidget(failures);
        // Looks for a failure under a key other than "toggle": with "toggle" alone the row stays
        // hidden, with "toggle" and a second key it shows.
        const auto follow = [failures](const auto& all) {
            failures->setVisible(std::ranges::any_of(all, [](const auto& entry) { return entry.first != "toggle"; }));
        };
        // Called after addWidget has given the row a parent, because showing a widget without one
        // would open it as a window.
        follow(appState_.hotkeyRegistrationFailures());
        subscriptions_.push_back(appState_.hotkeyRegistrationFailures.observe(follow));
        return shortcut;
    }
    case Item::stayExpanded:
    case Item::hapticFeedback: {
        QWidget* row = toggleRow(item);
        // Records the value the row was built with, which refreshToggleRows later compares with
        // the current preference.
        toggles_.push_back({item, row, toggleIsOn(appState_, item)});
        return row;
    }
    case Item::statusBannerPreview:
        return new SettingsDataCommandRow(QStringLiteral("Preview status banner"),
                                          QStringLiteral("Shows the transient message channel under the top bar"),
                                          "text.bubble", SettingsDataCommandStyle::standard,
                                          [this] { SettingsGroupActions::previewStatusBanner(appState_); });
    case Item::resetAllSettings:
        return new SettingsDataCommandRow(
            QStringLiteral("Reset preferences…"),
            QStringLiteral("Return appearance, shortcuts, and app preferences to defaults"), "arrow.counterclockwise",
            SettingsDataCommandStyle::standard, [this] { confirmReset(); });
    case Item::about: return new SettingsAboutCard;
    default: return nullptr;
    }
}

// Fixes icon, title and explanation for the preference's value at this moment, so a changed value
// needs a new row. The row has no parent until the caller puts it in the column.
QWidget* SettingsGroupContent::toggleRow(Item item)
{
    const bool on = toggleIsOn(appState_, item);
    const QColor accent = environment().theme.accent;
    if (item == Item::stayExpanded) {
        return new SettingActionLine(on ? "pin.fill" : "pin", QStringLiteral("Keep open"),
                                     on ? QStringLiteral("On — stays open after the pointer leaves")
                                        : QStringLiteral("Off — closes when the pointer leaves"),
                                     accent, inputs_.onToggleKeepOpen);
    }
    return new SettingActionLine(on ? "hand.tap.fill" : "hand.tap", QStringLiteral("Haptic feedback"),
                                 on ? QStringLiteral("On — trackpad pulse on confirmation")
                                    : QStringLiteral("Off — silent confirmation"),
                                 accent, [this] { SettingsGroupActions::toggleHapticFeedback(appState_); });
}

void SettingsGroupContent::scheduleToggleRefresh()
{
    // Several changes in one turn lead to a single refresh: the first queues it and the others
    // find the flag set. With this view as the context object, Qt drops the queued call if the
    // view is destroyed first.
    if (!togglePending_) {
        togglePending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { refreshToggleRows(); }, Qt::QueuedConnection);
    }
}

void SettingsGroupContent::refreshToggleRows()
{
    // Cleared before the rows are rebuilt, so that a change arriving meanwhile can queue another
    // refresh.
    togglePending_ = false;
    for (ToggleRow& toggle : toggles_) {
        const bool on = toggleIsOn(appState_, toggle.item);
        // The publisher reports other appearance preferences too; a row whose own value is
        // unchanged keeps its widget and focus.
        if (on == toggle.shownOn) {
            continue;
        }
        QWidget* replacement = toggleRow(toggle.item);
        // Read before the old row is hidden, since hiding a focused widget takes its focus away.
        const bool focused = toggle.view->hasFocus();
        // replaceWidget returns the layout item that held the old row, not the row itself, so only
        // that item is deleted here.
        delete column_->replaceWidget(toggle.view, replacement);
        std::ranges::replace(rows_, toggle.view, replacement);
        // Deletion waits for the event loop, so the old row is also hidden at once to keep it from
        // showing beside its replacement.
        toggle.view->deleteLater();
        toggle.view->hide();
        toggle.view = replacement;
        toggle.shownOn = on;
        if (focused) {
            replacement->setFocus();
        }
    }
}

void SettingsGroupContent::confirmReset()
{
    // The QPointer turns null when the box is deleted, so a repeated request does nothing while
    // one still exists.
    if (confirmation_) {
        return;
    }
    // The hold comes first: the box's window takes the pointer from the panel as it opens.
    showsResetConfirmation_ = true;
    TarrowConfirmationDialog::Content content;
    content.title = QStringLiteral("Reset preferences?");
    content.message =
        QStringLiteral("Appearance, display, shortcuts, and app-specific preferences will return to their defaults.");
    content.confirmTitle = QStringLiteral("Reset");
    content.destructive = true;
    // Either answer clears the flag that holds the panel; only a confirmed one goes on to the
    // reset.
    confirmation_ = TarrowConfirmationDialog::openOverPanel(this, content, [this](bool confirmed) {
        showsResetConfirmation_ = false;
        if (confirmed) {
            SettingsGroupActions::resetAllSettings(inputs_.onResetAllSettings, inputs_.configuration);
        }
    });
}
