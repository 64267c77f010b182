#pragma once

// What the panel shows: the full panel with its expanded content, the small chrome with the
// two compact slots, or nothing (the window may still exist while a hide is settling).
enum class TarrowState { expanded, compact, hidden };
