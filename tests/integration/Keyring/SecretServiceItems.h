#pragma once

// Qt's `signals` keyword (from the precompiled Qt headers) would clash with GDBus's field of that name.
// The item-path search, which builds no item objects, is in libsecret's "unstable" part.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <string>
#include <string_view>

// Direct access to the items the keyring adapter keeps, spelled out here on their
// own so that the tests pin the stored format: schema, attributes and collection.
namespace SecretServiceItems {

inline const SecretSchema* schema()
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

// Stores raw bytes as an account's secret, as another program could.
inline bool store(const std::string& service, const std::string& account, std::string_view bytes)
{
    SecretValue* value = secret_value_new(bytes.data(), gssize(bytes.size()), "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, "test item", value,
                                                              nullptr, &error, "service", service.c_str(), "account",
                                                              account.c_str(), nullptr);
    secret_value_unref(value);
    if (error != nullptr) {
        g_error_free(error);
    }
    return stored != FALSE;
}

// The number of items of the account in any collection, or -1 when the search failed.
// Asks for item paths only: building item objects leaks inside GIO.
inline int count(const std::string& service, const std::string& account)
{
    GError* error = nullptr;
    SecretService* secretService = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (secretService == nullptr) {
        g_clear_error(&error);
        return -1;
    }
    GHashTable* attributes =
        secret_attributes_build(schema(), "service", service.c_str(), "account", account.c_str(), nullptr);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    const gboolean searched = secret_service_search_for_dbus_paths_sync(secretService, schema(), attributes, nullptr,
                                                                        &unlocked, &locked, &error);
    const int found = searched ? int(g_strv_length(unlocked) + g_strv_length(locked)) : -1;
    g_strfreev(unlocked);
    g_strfreev(locked);
    g_hash_table_unref(attributes);
    g_object_unref(secretService);
    g_clear_error(&error);
    return found;
}

} // namespace SecretServiceItems
