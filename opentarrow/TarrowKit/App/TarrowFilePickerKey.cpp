/*
 * Builds the fallback picker on the first lookup and keeps it until exit.
 */
#include "TarrowKit/App/TarrowFilePickerKey.h"

#include "TarrowKit/App/UnregisteredFilePicker.h"

TarrowFilePickerKey::Value TarrowFilePickerKey::defaultValue()
{
    static const Value picker = std::make_shared<UnregisteredFilePicker>();
    return picker;
}
