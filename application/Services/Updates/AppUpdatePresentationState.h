#pragma once

// How the panel shows a known update: not at all, as the shelf under the panel, or as
// the small reminder button once the person dismissed the shelf.
enum class AppUpdatePresentationState {
    hidden,
    shelf,
    reminder,
};
