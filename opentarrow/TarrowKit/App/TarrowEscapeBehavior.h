#pragma once

// What Escape and the chrome's dismiss button do: compact the panel, hide it, or hide it unless
// the pointer is over it.
enum class TarrowEscapeBehavior { compact, dismiss, dismissWhenPointerOutside };
