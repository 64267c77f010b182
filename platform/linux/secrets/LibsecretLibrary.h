#pragma once

// Qt's `signals` keyword (from the precompiled Qt headers) would clash with GDBus's field of that name.
// The item-path calls, which tell a locked item from a missing one without prompting and
// build no item objects, are in libsecret's "unstable" part (stable since 0.18).
#define SECRET_API_SUBJECT_TO_CHANGE 1
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <string>

// The functions of libsecret, GIO and GObject the keyring store calls. Those libraries are
// loaded by the store's first call rather than when the program starts, which does not read
// the keyring before its panel shows. GLib's own functions are linked as usual: Qt's event
// loop loads GLib anyway. Thread-safe.
struct LibsecretLibrary {
    // The functions, loaded at the first call (which waits for a load under way on another
    // thread); null when libsecret cannot be loaded, and `failure()` says why.
    static const LibsecretLibrary* load();
    static const std::string& failure();

    decltype(&::secret_service_get_type) secret_service_get_type = nullptr;
    decltype(&::secret_service_open) secret_service_open = nullptr;
    decltype(&::secret_service_open_finish) secret_service_open_finish = nullptr;
    decltype(&::secret_service_search_for_dbus_paths) secret_service_search_for_dbus_paths = nullptr;
    decltype(&::secret_service_search_for_dbus_paths_finish) secret_service_search_for_dbus_paths_finish = nullptr;
    decltype(&::secret_service_get_secret_for_dbus_path) secret_service_get_secret_for_dbus_path = nullptr;
    decltype(&::secret_service_get_secret_for_dbus_path_finish) secret_service_get_secret_for_dbus_path_finish =
        nullptr;
    decltype(&::secret_service_unlock_dbus_paths) secret_service_unlock_dbus_paths = nullptr;
    decltype(&::secret_service_unlock_dbus_paths_finish) secret_service_unlock_dbus_paths_finish = nullptr;
    decltype(&::secret_service_store) secret_service_store = nullptr;
    decltype(&::secret_service_store_finish) secret_service_store_finish = nullptr;
    decltype(&::secret_service_clear) secret_service_clear = nullptr;
    decltype(&::secret_service_clear_finish) secret_service_clear_finish = nullptr;
    decltype(&::secret_value_new) secret_value_new = nullptr;
    decltype(&::secret_value_get) secret_value_get = nullptr;
    decltype(&::secret_value_unref) secret_value_unref = nullptr;
    decltype(&::g_io_error_quark) g_io_error_quark = nullptr;
    decltype(&::g_dbus_error_quark) g_dbus_error_quark = nullptr;
    decltype(&::g_cancellable_new) g_cancellable_new = nullptr;
    decltype(&::g_cancellable_cancel) g_cancellable_cancel = nullptr;
    decltype(&::g_dbus_proxy_set_default_timeout) g_dbus_proxy_set_default_timeout = nullptr;
    // GLib defines g_object_ref as a macro too: call it as (library.g_object_ref)(object).
    decltype(&::g_object_ref) g_object_ref = nullptr;
    decltype(&::g_object_unref) g_object_unref = nullptr;
    decltype(&::g_object_get_data) g_object_get_data = nullptr;
    decltype(&::g_object_set_data) g_object_set_data = nullptr;
    decltype(&::g_type_class_peek_parent) g_type_class_peek_parent = nullptr;
    decltype(&::g_type_register_static_simple) g_type_register_static_simple = nullptr;
};
