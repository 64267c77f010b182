#include "TarrowKit/System/TarrowKeyDown.h"

#include "TarrowKit/System/TarrowKeyCodes.h"
#include "TarrowKit/System/TarrowKeyboardMapping.h"

#include <QKeyEvent>

std::optional<TarrowKeyDown> TarrowKeyDown::fromKeyEvent(const QKeyEvent& event)
{
    const TarrowKeyboardMapping& mapping = TarrowKeyboardMapping::installed();
    // The first group whose key is one the model knows: a Latin group names every key alike,
    // whichever group is active and whichever comes first.
    std::optional<std::uint16_t> keyCode;
    for (const std::uint32_t keysym : mapping.groupBaseKeysyms(event.nativeScanCode())) {
        keyCode = TarrowKeyCodes::fromKeysym(keysym);
        if (keyCode) {
            break;
        }
    }
    if (!keyCode) {
        return std::nullopt;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return TarrowKeyDown{
        .keyCode = *keyCode,
        .command = modifiers.testFlag(Qt::ControlModifier),
        .option = modifiers.testFlag(Qt::AltModifier),
        .control = modifiers.testFlag(Qt::MetaModifier),
        .shift = modifiers.testFlag(Qt::ShiftModifier),
        // The keysym at the event's group and Shift level; text() is a control code under Ctrl.
        .characters = mapping.text(event.nativeVirtualKey()),
    };
}
