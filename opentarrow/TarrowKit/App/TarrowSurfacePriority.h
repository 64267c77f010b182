#pragma once

// How important a transient presentation claim is; compared by rank.
enum class TarrowSurfacePriority { ambient = 0, normal = 1, urgent = 2 };
