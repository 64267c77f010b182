#include "Views/Settings/Components/AIProviderConnectionEditor.h"

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Support/UnicodeText.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Settings/AIConnectionStatus.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/OrvaneViewContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* signedOutDetail = "Use your ChatGPT account without pasting an API key.";
constexpr const char* signingInDetail = "Complete sign-in in your browser.";
constexpr const char* disconnectCaption = "Choose another provider before disconnecting this account.";
constexpr const char* removeCaption = "Choose another provider before removing this key.";
constexpr const char* keptKeyDetail = "Your existing key remains active until you replace or remove it.";
constexpr const char* storedSecurelyDetail = "Stored securely in the keyring.";
constexpr const char* savedKeyPlaceholder = "Saved in the keyring — enter a new key to replace it";
constexpr double connectionSpinnerSize = 13;

// Only the key's surrounding white space and line breaks are trimmed when it is saved.
bool isBlankKey(const std::string& draft)
{
    return trimmingWhitespaceAndNewlines(draft).empty();
}

} // namespace

AIProviderConnectionEditor::AIProviderConnectionEditor(AIConnectionOption option, bool isActive,
                                                       AIConfigurationStore& configuration,
                                                       const OrvaneViewContext* context, QWidget* parent)
    : QWidget(parent), option_(option), isActive_(isActive), configuration_(configuration)
{
    caption_ = new QLabel(this);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    caption_->setFont(SettingsTextStyle::caption());
    if (option_ == AIConnectionOption::chatGPT) {
        buildChatGPTEditor(context);
    } else {
        buildAPIKeyEditor();
    }
    assignTextRoles();
    refresh();
}

std::string AIProviderConnectionEditor::keyPlaceholder(AIProvider provider, bool connected)
{
    if (connected) {
        return savedKeyPlaceholder;
    }
    switch (provider) {
    case AIProvider::openAI: return "sk-…";
    case AIProvider::openRouter: return "sk-or-v1-…";
    case AIProvider::gemini: return "AIza…";
    case AIProvider::claude: return "sk-ant-…";
    }
    return "…";
}

std::string AIProviderConnectionEditor::connectedAccountDetail(const std::optional<std::string>& email,
                                                               const std::optional<std::string>& planType)
{
    std::string detail = email.value_or("");
    if (planType) {
        detail += (email ? " · " : "") + *planType;
    }
    return detail.empty() ? "Connected" : detail;
}

AIProviderConnectionEditor::~AIProviderConnectionEditor()
{
    keyringCalls_.cancel();
}

void AIProviderConnectionEditor::buildChatGPTEditor(const OrvaneViewContext* context)
{
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (context) {
        spinner_ = new OrvaneSpinner(context->frameClock, connectionSpinnerSize, QColor(), controls);
        row->addWidget(spinner_, 0, Qt::AlignVCenter);
    }
    cancel_ = new QPushButton(QStringLiteral("Cancel"), controls);
    logIn_ = new QPushButton(QStringLiteral("Log in with ChatGPT"), controls);
    disconnect_ = new QPushButton(QStringLiteral("Disconnect"), controls);
    for (QPushButton* button : {cancel_, logIn_, disconnect_}) {
        button->setAutoDefault(false);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    connect(logIn_, &QPushButton::clicked, this,
            [this] { configuration_.startChatGPTLogin(ChatGPTLoginSource::settings); });
    connect(cancel_, &QPushButton::clicked, this,
            [this] { configuration_.cancelChatGPTLogin(ChatGPTLoginSource::settings); });
    connect(disconnect_, &QPushButton::clicked, this,
            [this] { QCoro::Task<> disconnect = configuration_.disconnectChatGPT(); });

    auto* account = new SettingsLabeledRow("ChatGPT account", signedOutDetail, controls);
    label_ = account->label();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(account);
    layout->addWidget(caption_);
    caption_->setText(QString::fromUtf8(disconnectCaption));
}

void AIProviderConnectionEditor::buildAPIKeyEditor()
{
    label_ = new SettingsRowLabel("API key", storedSecurelyDetail);
    saved_ = new SettingsSymbolLabel("checkmark.circle.fill", "Saved");
    saved_->setFont(SettingsTextStyle::subheadline());
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(label_, 1, Qt::AlignTop);
    header->addWidget(saved_, 0, Qt::AlignTop);

    keyField_ = new SecretKeyField;
    keyField_->setAccessibleName(QStringLiteral("API key"));
    const AIProvider provider = providerOf(option_);
    connect(keyField_, &QLineEdit::textEdited, this,
            [this, provider](const QString& text) { configuration_.setTokenDraft(provider, text.toStdString()); });

    remove_ = new QPushButton(QStringLiteral("Remove"));
    save_ = new QPushButton(QStringLiteral("Save API Key"));
    for (QPushButton* button : {remove_, save_}) {
        button->setAutoDefault(false);
    }
    // The store reports each outcome itself; nothing waits here for the keyring.
    connect(remove_, &QPushButton::clicked, this,
            [this, provider] { QCoro::Task<> removal = configuration_.removeToken(provider, keyringCalls_); });
    connect(save_, &QPushButton::clicked, this,
            [this, provider] { QCoro::Task<bool> save = configuration_.saveToken(provider, true, keyringCalls_); });
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(save_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addWidget(keyField_);
    layout->addLayout(buttons);
    layout->addWidget(caption_);
    caption_->setText(QString::fromUtf8(removeCaption));
}

QWidget* AIProviderConnectionEditor::spinner() const
{
    return spinner_;
}

void AIProviderConnectionEditor::setActive(bool isActive)
{
    if (isActive != isActive_) {
        isActive_ = isActive;
        refresh();
    }
}

void AIProviderConnectionEditor::refresh()
{
    if (option_ == AIConnectionOption::chatGPT) {
        refreshChatGPT();
    } else {
        refreshAPIKey();
    }
}

void AIProviderConnectionEditor::refreshChatGPT()
{
    const auto& state = configuration_.openAIChatGPTConnection().value;
    const bool connected = std::holds_alternative<ChatGPTConnectionState::Connected>(state);
    const bool connecting = std::holds_alternative<ChatGPTConnectionState::Connecting>(state);
    std::string detail = signedOutDetail;
    if (const auto* account = std::get_if<ChatGPTConnectionState::Connected>(&state)) {
        detail = connectedAccountDetail(account->email, account->planType);
    } else if (connecting) {
        detail = signingInDetail;
    } else if (const auto* failure = std::get_if<ChatGPTConnectionState::Failed>(&state)) {
        detail = failure->message;
    }
    label_->detail()->setText(QString::fromStdString(detail));
    disconnect_->setVisible(connected);
    disconnect_->setEnabled(!isActive_);
    cancel_->setVisible(connecting);
    if (spinner_) {
        spinner_->setVisible(connecting);
    }
    logIn_->setVisible(!connected && !connecting);
    caption_->setVisible(isActive_ && connected);
}

void AIProviderConnectionEditor::refreshAPIKey()
{
    const AIProvider provider = providerOf(option_);
    const bool connected = AIConnectionStatus::isConnected(option_, configuration_);
    const auto& drafts = configuration_.tokenDrafts();
    const auto draft = drafts.find(provider);
    const std::string text = draft == drafts.end() ? std::string() : draft->second;

    label_->detail()->setText(QString::fromUtf8(connected ? keptKeyDetail : storedSecurelyDetail));
    saved_->setVisible(connected);
    keyField_->setPlaceholderText(QString::fromStdString(keyPlaceholder(provider, connected)));
    keyField_->showDraft(QString::fromStdString(text));
    remove_->setVisible(connected);
    remove_->setEnabled(!isActive_);
    save_->setEnabled(!isBlankKey(text));
    caption_->setVisible(isActive_ && connected);
}

void AIProviderConnectionEditor::assignTextRoles()
{
    TarrowWindowTheme::setTextRole(caption_, TarrowTextRole::secondary);
    for (QPushButton* button : {disconnect_, remove_}) {
        if (button) {
            TarrowWindowTheme::setTextRole(button, TarrowTextRole::destructive);
        }
    }
    if (saved_) {
        saved_->setRole(TarrowTextRole::success);
    }
}
