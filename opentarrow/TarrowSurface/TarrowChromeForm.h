#pragma once

// The chrome actually drawn: hanging from the top edge of the screen around the notch,
// or floating below the menu bar.
enum class TarrowChromeForm { notch, floating };
