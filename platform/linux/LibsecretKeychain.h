#pragma once

// The port lives in the application library, whose folder is not on this library's
// include path; the relative path keeps this header usable from both.
#include "Services/KeychainCredentialStore.h"

#include <optional>
#include <string>
#include <string_view>

// The credential store on the freedesktop Secret Service (GNOME Keyring, KWallet),
// through libsecret. Each account is one item in the default collection, found by
// the schema "org.orvane.Orvane.Credential" with the attributes "service" and
// "account"; its secret is the stored bytes. Saving an account that has an item
// replaces that item's secret, so there is never more than one.
//
// There is no other storage: without a Secret Service every call throws
// KeychainError, "Keyring error: " followed by the service's message.
class LibsecretKeychain final : public KeychainCredentialStore {
public:
    explicit LibsecretKeychain(std::string service);

protected:
    std::optional<std::string> readItem(std::string_view account) const override;
    void writeItem(std::string_view account, std::string_view data) override;
    void removeItem(std::string_view account) override;
};
