/*
 * Resolves the libsecret, GIO and GObject functions by name at run time and hands out either the
 * filled table or the reason there is none. load() and failure() both go through loaded(), so
 * whichever is called first triggers the loading and both read the same result.
 */
#include "linux/secrets/LibsecretLibrary.h"

#include "Support/LoadedLibrary.h"

namespace {

// The member's name is also the symbol's name: secret_value_new becomes
// library.find("secret_value_new", functions.secret_value_new, failure), so the two cannot differ.
#define ORVANE_FIND_SECRET_FUNCTION(name) library.find(#name, functions.name, failure)

// Succeeds only when all the lookups do. The chain stops at the first one that fails, which leaves
// the later members null and `failure` as that lookup left it. A function added to the struct
// needs its own entry here, or its pointer stays null after a successful load.
bool findAll(const DynamicLibrary& library, LibsecretLibrary& functions, std::string& failure)
{
    return ORVANE_FIND_SECRET_FUNCTION(secret_service_get_type) && ORVANE_FIND_SECRET_FUNCTION(secret_service_open)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_open_finish)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_search_for_dbus_paths)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_search_for_dbus_paths_finish)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_get_secret_for_dbus_path)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_get_secret_for_dbus_path_finish)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_unlock_dbus_paths)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_unlock_dbus_paths_finish)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_store)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_store_finish)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_clear)
           && ORVANE_FIND_SECRET_FUNCTION(secret_service_clear_finish) && ORVANE_FIND_SECRET_FUNCTION(secret_value_new)
           && ORVANE_FIND_SECRET_FUNCTION(secret_value_get) && ORVANE_FIND_SECRET_FUNCTION(secret_value_unref)
           && ORVANE_FIND_SECRET_FUNCTION(g_io_error_quark) && ORVANE_FIND_SECRET_FUNCTION(g_dbus_error_quark)
           && ORVANE_FIND_SECRET_FUNCTION(g_cancellable_new) && ORVANE_FIND_SECRET_FUNCTION(g_cancellable_cancel)
           && ORVANE_FIND_SECRET_FUNCTION(g_dbus_proxy_set_default_timeout) && ORVANE_FIND_SECRET_FUNCTION(g_object_ref)
           && ORVANE_FIND_SECRET_FUNCTION(g_object_unref) && ORVANE_FIND_SECRET_FUNCTION(g_object_get_data)
           && ORVANE_FIND_SECRET_FUNCTION(g_object_set_data) && ORVANE_FIND_SECRET_FUNCTION(g_type_class_peek_parent)
           && ORVANE_FIND_SECRET_FUNCTION(g_type_register_static_simple);
}

#undef ORVANE_FIND_SECRET_FUNCTION

// GObject's types cannot be unloaded: the library stays for the rest of the process, as every
// library opened on need does.
const LoadedLibrary<LibsecretLibrary>& loaded()
{
    return LoadedLibrary<LibsecretLibrary>::once(ORVANE_LIBSECRET_SONAME, findAll);
}

} // namespace

const LibsecretLibrary* LibsecretLibrary::load()
{
    return loaded().found;
}

// Asking for the reason before load() was called loads the library too.
const std::string& LibsecretLibrary::failure()
{
    return loaded().failure;
}
