#include "Views/Onboarding/Steps/APIKeyOnboardingForm.h"

#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/AIModelSelectionSections.h"
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Onboarding/Controls/OnboardingFieldBox.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"
#include "Views/Settings/ConnectionStoresObserver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The system's orange, as it shows on a dark surface.
const QColor warningOrange{255, 159, 10};

StoredPublished<std::string>& modelPreference(AppPreferencesStore& preferences, AIProvider provider)
{
    switch (provider) {
    case AIProvider::openRouter: return preferences.openRouterModelIdentifier;
    case AIProvider::openAI: return preferences.openAIModelIdentifier;
    case AIProvider::gemini: return preferences.geminiModelIdentifier;
    case AIProvider::claude: return preferences.claudeModelIdentifier;
    }
    return preferences.openRouterModelIdentifier;
}

// A caption over a 32-point box with a faint fill and a thin border that spans the column, ringed
// while the field in it has the focus.
class OnboardingLabeledField final : public QWidget {
public:
    OnboardingLabeledField(const QString& title, QWidget* field, QWidget* parent) : QWidget(parent)
    {
        auto* caption = new QLabel(title, this);
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(OnboardingTypography::caption.font());
        QPalette captionPalette = caption->palette();
        captionPalette.setColor(QPalette::WindowText, OnboardingPalette::secondary);
        caption->setPalette(captionPalette);

        auto* box = new OnboardingFieldBox(8, 0.055, this);
        box->setFixedHeight(32);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(11, 0, 11, 0);
        field->setParent(box);
        field->setFont(OnboardingTypography::field.font());
        boxLayout->addWidget(field);
        box->setFocusField(field);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        layout->addWidget(caption);
        layout->addWidget(box);
    }

};

} // namespace

APIKeyOnboardingForm::APIKeyOnboardingForm(AIProvider provider, AppPreferencesStore& preferences,
                                           AIConfigurationStore& configuration, TarrowFrameClock& frameClock,
                                           QWidget* parent)
    : QWidget(parent), provider_(provider), preferences_(preferences), configuration_(configuration),
      picker_(
          new OrvaneSelectionPicker("Choose a model", "Search models", "Model", OrvaneSelectionPickerChrome::embedded)),
      keyField_(new SecretKeyField), note_(new OnboardingIconLabel("lock.fill", {}, OnboardingPalette::tertiary, this)),
      error_(new OnboardingIconLabel("exclamationmark.triangle.fill", {}, warningOrange, this)),
      observer_(new ConnectionStoresObserver(
          preferences, configuration, [this] { refresh(); }, this))
{
    picker_->setFrameClock(&frameClock);
    picker_->setSections(AIModelSelectionSections::make(provider_));
    picker_->setOnSelectionWritten(
        [this](const std::string& model) { modelPreference(preferences_, provider_).set(model); });

    keyField_->setFrame(false);
    keyField_->setAccessibleName(QStringLiteral("API key"));
    QPalette fieldPalette = keyField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, OnboardingPalette::primary);
    fieldPalette.setColor(QPalette::PlaceholderText, withOpacity(OnboardingPalette::secondary, 0.7));
    keyField_->setPalette(fieldPalette);
    keyField_->setAutoFillBackground(false);
    connect(keyField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { configuration_.setTokenDraft(provider_, text.toStdString()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new OnboardingLabeledField(QStringLiteral("Model"), picker_, this));
    layout->addWidget(new OnboardingLabeledField(QStringLiteral("API key"), keyField_, this));
    layout->addWidget(note_);
    layout->addWidget(error_);
    layout->addStretch(1);
    refresh();
}

QString APIKeyOnboardingForm::keyPlaceholder(AIProvider provider, bool configured)
{
    if (configured) {
        return QStringLiteral("Saved in the keyring");
    }
    switch (provider) {
    case AIProvider::openRouter: return QStringLiteral("sk-or-v1-…");
    case AIProvider::openAI: return QStringLiteral("sk-…");
    case AIProvider::gemini: return QStringLiteral("AIza…");
    case AIProvider::claude: return QStringLiteral("sk-ant-…");
    }
    return {};
}

void APIKeyOnboardingForm::refresh()
{
    const bool configured = configuration_.configuredTokenProviders().contains(provider_);
    picker_->setSelection(modelPreference(preferences_, provider_)());

    const auto& drafts = configuration_.tokenDrafts();
    const auto draft = drafts.find(provider_);
    keyField_->showDraft(draft == drafts.end() ? QString() : QString::fromStdString(draft->second));
    keyField_->setPlaceholderText(keyPlaceholder(provider_, configured));

    if (configuration_.tokenSavesUnderWay().contains(provider_)) {
        // The keyring may be asking the person to unlock it: Continue waits for it.
        note_->set("lock.fill", QStringLiteral("Saving to the keyring…"), OnboardingPalette::tertiary);
    } else if (configured) {
        note_->set("checkmark.circle.fill", QStringLiteral("Already saved in the keyring"),
                   OnboardingPalette::tertiary);
    } else {
        note_->set("lock.fill", QStringLiteral("Saved to the keyring when you continue"), OnboardingPalette::tertiary);
    }

    const auto& feedback = configuration_.feedback();
    const bool showsError = feedback && feedback->isError;
    if (showsError) {
        error_->set("exclamationmark.triangle.fill", QString::fromStdString(feedback->message), warningOrange);
    }
    error_->setVisible(showsError);
}
