#pragma once

#include <QByteArray>

#include <cstddef>

// `count` bytes from the system's cryptographically secure random generator.
QByteArray secureRandomBytes(std::size_t count);
