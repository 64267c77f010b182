#pragma once

// The page of the panel's home content.
enum class OrvaneRoute { history, detail };
