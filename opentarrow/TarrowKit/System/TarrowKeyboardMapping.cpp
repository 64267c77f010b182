#include "TarrowKit/System/TarrowKeyboardMapping.h"

#include <QtGlobal>

namespace {

TarrowKeyboardMapping* installedMapping = nullptr;

} // namespace

void TarrowKeyboardMapping::install(TarrowKeyboardMapping& mapping)
{
    installedMapping = &mapping;
}

TarrowKeyboardMapping& TarrowKeyboardMapping::installed()
{
    if (!installedMapping) {
        qFatal("TarrowKeyboardMapping: the keyboard mapping is read before the platform installed one");
    }
    return *installedMapping;
}
