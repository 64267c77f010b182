#pragma once

#include "Domain/AIConnectionOption.h"
#include "Support/CancellationToken.h"

#include <QWidget>

#include <optional>
#include <string>

class AIConfigurationStore;
class OrvaneSpinner;
class QLabel;
class QPushButton;
class SecretKeyField;
class SettingsRowLabel;
class SettingsSymbolLabel;
struct OrvaneViewContext;

// The "Connection" section of a connection's page: the ChatGPT account's browser sign-in
// (log in, cancel while the browser is out, disconnect), or an API key typed into a masked
// field, saved to the keyring and removed. It keeps nothing of its own: every control calls
// the configuration store and `refresh` shows what the store holds. While the connection is
// the one in use, Remove and Disconnect stay disabled with a caption saying why.
class AIProviderConnectionEditor : public QWidget {
public:
    // The spinner shown while a sign-in waits needs the views' context; without one the
    // row shows its words and Cancel alone.
    AIProviderConnectionEditor(AIConnectionOption option, bool isActive, AIConfigurationStore& configuration,
                               const OrvaneViewContext* context = nullptr, QWidget* parent = nullptr);
    // A save or removal still waiting for the keyring (an unlock prompt, say) stops.
    ~AIProviderConnectionEditor() override;

    // The placeholder of a key field: the keyring text once a key is stored, else the
    // provider's usual key prefix and an ellipsis.
    static std::string keyPlaceholder(AIProvider provider, bool connected);
    // The signed-in account's detail: the e-mail and plan that are present, joined with " · ",
    // or "Connected" when that is empty.
    static std::string connectedAccountDetail(const std::optional<std::string>& email,
                                              const std::optional<std::string>& planType);

    void setActive(bool isActive);
    // Reads the store again.
    void refresh();

    AIConnectionOption option() const { return option_; }
    SettingsRowLabel* label() const { return label_; }
    QLabel* caption() const { return caption_; }
    // The ChatGPT editor's controls (none for a key option).
    QPushButton* logInButton() const { return logIn_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    QWidget* spinner() const;
    // The key editor's controls (none for ChatGPT).
    SecretKeyField* keyField() const { return keyField_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* removeButton() const { return remove_; }
    SettingsSymbolLabel* savedMark() const { return saved_; }

private:
    void buildChatGPTEditor(const OrvaneViewContext* context);
    void buildAPIKeyEditor();
    void refreshChatGPT();
    void refreshAPIKey();
    void assignTextRoles();

    AIConnectionOption option_;
    bool isActive_;
    AIConfigurationStore& configuration_;
    SettingsRowLabel* label_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* logIn_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    OrvaneSpinner* spinner_ = nullptr;
    SecretKeyField* keyField_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* remove_ = nullptr;
    SettingsSymbolLabel* saved_ = nullptr;
    // Cancels the keyring calls this editor started when it goes.
    CancellationToken keyringCalls_;
};
