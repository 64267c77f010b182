#include "linux/LibsecretKeychain.h"

#include "Services/KeychainError.h"

// Qt's `signals` keyword (from the precompiled Qt headers) would clash with GDBus's field of that name.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

const SecretSchema* credentialSchema()
{
    static const SecretSchema schema = {
        "org.orvane.Orvane.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
    };
    return &schema;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePointer = std::unique_ptr<SecretValue, ValueDeleter>;

// The service's message, never the secret: libsecret's errors describe the call.
// A failure reported without an error (a refused prompt) has neither code nor text.
[[noreturn]] void throwKeyringError(GError* rawError)
{
    ErrorPointer error(rawError);
    if (!error) {
        throw KeychainError::status(0, std::nullopt);
    }
    std::optional<std::string> message;
    if (error->message != nullptr) {
        message = error->message;
    }
    throw KeychainError::status(error->code, std::move(message));
}

} // namespace

LibsecretKeychain::LibsecretKeychain(std::string service) : KeychainCredentialStore(std::move(service)) {}

std::optional<std::string> LibsecretKeychain::readItem(std::string_view account) const
{
    const std::string accountName(account);
    GError* error = nullptr;
    // The binary lookup: the text lookup answers "nothing" for bytes that are not UTF-8.
    ValuePointer value(secret_password_lookup_binary_sync(credentialSchema(), nullptr, &error, "service",
                                                          service().c_str(), "account", accountName.c_str(),
                                                          nullptr));
    if (error != nullptr) {
        throwKeyringError(error);
    }
    if (!value) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::string(bytes, length);
}

void LibsecretKeychain::writeItem(std::string_view account, std::string_view data)
{
    const std::string accountName(account);
    const std::string label = service() + " " + accountName;
    ValuePointer value(secret_value_new(data.data(), gssize(data.size()), "text/plain"));
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &error, "service",
        service().c_str(), "account", accountName.c_str(), nullptr);
    if (!stored || error != nullptr) {
        throwKeyringError(error);
    }
}

void LibsecretKeychain::removeItem(std::string_view account)
{
    const std::string accountName(account);
    GError* error = nullptr;
    // FALSE without an error means there was no item, which is what a delete wants.
    secret_password_clear_sync(credentialSchema(), nullptr, &error, "service", service().c_str(), "account",
                               accountName.c_str(), nullptr);
    if (error != nullptr) {
        throwKeyringError(error);
    }
}
