#pragma once

// The page the expanded panel shows: the host's home content or the settings.
enum class TarrowViewMode { home, settings };
