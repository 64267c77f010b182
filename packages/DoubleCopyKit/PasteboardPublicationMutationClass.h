#pragma once

// How far the clipboard's change count moved since the previous observation: by
// exactly one (`single`), or by two or more (`composite`: several publications fell
// between two observations).
enum class PasteboardPublicationMutationClass { single, composite };
