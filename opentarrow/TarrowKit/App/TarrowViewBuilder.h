#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// Builds one hosted view; the caller owns what it returns. Main thread only.
using TarrowViewBuilder = std::function<std::unique_ptr<QWidget>()>;
