#pragma once

// The keys a selection popover answers while the focus is inside it.
enum class OrvaneSelectionKey { down, up, return_, escape };
