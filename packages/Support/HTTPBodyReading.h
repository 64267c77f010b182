#pragma once

#include "Support/AsyncStream.h"

#include <qcoro/qcorotask.h>

#include <string>

// Reads a response body into memory, at most `limit` bytes; the rest is not read and
// the transfer is stopped. Rethrows the body stream's failure.
QCoro::Task<std::string> readBodyPrefix(AsyncStream<std::string>& body, std::size_t limit);
