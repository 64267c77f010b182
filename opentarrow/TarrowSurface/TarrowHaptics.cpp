/*
 * Keeps one process-wide performer pointer, null until one is installed and never deleted here,
 * and sends confirmation pulses through it.
 */
#include "TarrowSurface/TarrowHaptics.h"

namespace {

TarrowHaptics* installedPerformer = nullptr;

} // namespace

void TarrowHaptics::install(TarrowHaptics* performer)
{
    installedPerformer = performer;
}

TarrowHaptics* TarrowHaptics::installed()
{
    return installedPerformer;
}

void TarrowHaptics::confirm(bool enabled)
{
    if (enabled && installedPerformer) {
        installedPerformer->performLevelChange();
    }
}
