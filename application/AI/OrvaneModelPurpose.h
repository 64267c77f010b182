#pragma once

// What a model is built for: writing a summary or translation, or turning an image
// into source text.
enum class OrvaneModelPurpose { generation, imagePreparation };
