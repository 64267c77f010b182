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
    const gboolean stored =
        secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, "test item", value, nullptr, &error,
                                          "service", service.c_str(), "account", account.c_str(), nullptr);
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

// Locks the default collection as a screen locker does; the Secret Service asks nothing for
// that. Nothing in the test can unlock it again without a prompt.
inline bool lockDefaultCollection()
{
    GError* error = nullptr;
    SecretService* secretService = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (secretService == nullptr) {
        g_clear_error(&error);
        return false;
    }
    gchar* collection = secret_service_read_alias_dbus_path_sync(secretService, "default", nullptr, &error);
    const gchar* paths[] = {collection, nullptr};
    gchar** lockedPaths = nullptr;
    const gint locked = collection != nullptr
                            ? secret_service_lock_dbus_paths_sync(secretService, paths, nullptr, &lockedPaths, &error)
                            : 0;
    g_strfreev(lockedPaths);
    g_free(collection);
    g_object_unref(secretService);
    g_clear_error(&error);
    return locked == 1;
}

// Makes every unlock prompt of the session's keyring end dismissed, as Escape on it does:
// the prompter the bus starts for the keyring finds no display to show on.
inline bool dismissEveryUnlockPrompt()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder environment;
    g_variant_builder_init(&environment, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&environment, "{ss}", "DISPLAY", "");
    g_variant_builder_add(&environment, "{ss}", "WAYLAND_DISPLAY", "");
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "UpdateActivationEnvironment",
        g_variant_new("(a{ss})", &environment), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    const bool updated = reply != nullptr;
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    g_clear_error(&error);
    return updated;
}

} // namespace SecretServiceItems
