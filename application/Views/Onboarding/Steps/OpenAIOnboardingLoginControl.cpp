#include "Views/Onboarding/Steps/OpenAIOnboardingLoginControl.h"

#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Steps/OpenAIOnboardingLoginButton.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"
#include "Views/Settings/ConnectionStoresObserver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The system's orange, as it shows on a dark surface.
const QColor signInWarningOrange{255, 159, 10};

QString capitalisedWords(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& character : result) {
        if (character.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            character = character.toUpper();
            wordStart = false;
        }
    }
    return result;
}

} // namespace

OpenAIOnboardingLoginControl::OpenAIOnboardingLoginControl(AppPreferencesStore& preferences,
                                                           AIConfigurationStore& configuration,
                                                           const OrvaneViewContext& context, QWidget* parent)
    : QWidget(parent), preferences_(preferences), configuration_(configuration),
      button_(new OpenAIOnboardingLoginButton(context, this)), statusRow_(new QWidget(this)),
      status_(new OnboardingIconLabel("lock.fill", {}, OnboardingPalette::tertiary, statusRow_)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), statusRow_)),
      statusTransition_(new TarrowSnapshotTransition(context.frameClock, this)),
      observer_(new ConnectionStoresObserver(
          preferences, configuration, [this] { refresh(); }, this))
{
    connect(button_, &QAbstractButton::clicked, this, [this] { selectAndConnect(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    cancel_->setAutoDefault(false);
    cancel_->setFocusPolicy(Qt::TabFocus);
    // A small ordinary button, in the setup window's colours.
    cancel_->setFont(OnboardingTypography::footnote.font());
    QPalette cancelPalette = cancel_->palette();
    cancelPalette.setColor(QPalette::Button, OnboardingPalette::raised);
    cancelPalette.setColor(QPalette::ButtonText, OnboardingPalette::primary);
    cancelPalette.setColor(QPalette::Light, OnboardingPalette::border);
    cancelPalette.setColor(QPalette::Midlight, OnboardingPalette::border);
    cancelPalette.setColor(QPalette::Mid, OnboardingPalette::border);
    cancelPalette.setColor(QPalette::Dark, OnboardingPalette::canvas);
    cancelPalette.setColor(QPalette::Shadow, OnboardingPalette::canvas);
    cancel_->setPalette(cancelPalette);

    auto* statusRow = new QHBoxLayout(statusRow_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(cancel_, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    // The button keeps room for its focus ring around it.
    const int ring = OpenAIOnboardingLoginButton::ringRoom;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9 - ring);
    layout->addWidget(button_);
    layout->addWidget(statusRow_);
    layout->addStretch(1);
    refresh();
}

QString OpenAIOnboardingLoginControl::connectedDescription(const std::optional<std::string>& email,
                                                           const std::optional<std::string>& planType)
{
    QString description = QStringLiteral("Connected as ");
    description += email ? QString::fromStdString(*email) : QStringLiteral("ChatGPT account");
    if (planType && !planType->empty()) {
        description += QStringLiteral(" · ") + capitalisedWords(QString::fromStdString(*planType));
    }
    return description;
}

bool OpenAIOnboardingLoginControl::isSelected() const
{
    return preferences_.provider() == AIProvider::openAI
           && preferences_.openAIAuthMethod() == AIAuthMethod::chatGPTOAuth;
}

void OpenAIOnboardingLoginControl::selectAndConnect()
{
    preferences_.provider.set(AIProvider::openAI);
    preferences_.openAIAuthMethod.set(AIAuthMethod::chatGPTOAuth);
    const auto& connection = configuration_.openAIChatGPTConnection().value;
    if (std::holds_alternative<ChatGPTConnectionState::Disconnected>(connection)
        || std::holds_alternative<ChatGPTConnectionState::Failed>(connection)) {
        configuration_.startChatGPTLogin(ChatGPTLoginSource::onboarding);
    }
}

void OpenAIOnboardingLoginControl::cancel()
{
    if (std::holds_alternative<ChatGPTConnectionState::Connecting>(configuration_.openAIChatGPTConnection().value)) {
        configuration_.cancelChatGPTLogin(std::nullopt);
    }
}

void OpenAIOnboardingLoginControl::refresh()
{
    const ChatGPTConnectionState& connection = configuration_.openAIChatGPTConnection();
    // A new state or a change of choice cross-fades the status line.
    const std::pair shown{connection.value.index(), isSelected()};
    const bool changes = shown_ && *shown_ != shown && statusRow_->isVisible();
    shown_ = shown;
    const auto animation =
        TarrowMotionPreference::shared().reduceMotion() ? std::nullopt : std::optional(OnboardingMotion::feedback);
    const TarrowSnapshotTransition::Look faded{.opacity = 0};
    if (changes) {
        statusTransition_->remove(statusRow_, faded, animation);
    }
    applyState(connection);
    if (changes) {
        statusTransition_->insert(statusRow_, faded, animation);
    }
}

void OpenAIOnboardingLoginControl::applyState(const ChatGPTConnectionState& connection)
{
    button_->setState(connection, isSelected());
    const bool connecting = std::holds_alternative<ChatGPTConnectionState::Connecting>(connection.value);
    cancel_->setVisible(connecting);
    status_->label()->setWordWrap(true);
    if (const auto* connected = std::get_if<ChatGPTConnectionState::Connected>(&connection.value)) {
        status_->label()->setWordWrap(false);
        status_->set("checkmark.circle.fill", connectedDescription(connected->email, connected->planType),
                     OnboardingPalette::secondary, OnboardingPalette::accent);
    } else if (const auto* failed = std::get_if<ChatGPTConnectionState::Failed>(&connection.value)) {
        status_->set("exclamationmark.triangle.fill", QString::fromStdString(failed->message), signInWarningOrange);
    } else if (connecting) {
        status_->set("safari", QStringLiteral("Complete sign-in in your browser."), OnboardingPalette::secondary);
    } else {
        status_->set("lock.fill", QStringLiteral("Secure sign-in opens in your browser."), OnboardingPalette::tertiary);
    }
}
