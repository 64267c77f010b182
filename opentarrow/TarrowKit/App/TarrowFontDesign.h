#pragma once

// The design of the panel's text: the UI font's own, or its monospaced, rounded or serif kin.
enum class TarrowFontDesign { default_, monospaced, rounded, serif };
