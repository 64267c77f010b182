#pragma once

// Where one (plug-in, result) pair stands, as the result view shows it; derived from the
// execution coordinator's sets, never stored.
enum class OrvanePluginExecutionState { available, inProgress, completed };
