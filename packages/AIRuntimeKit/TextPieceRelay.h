#pragma once

#include "AIRuntimeKit/AIModelEvent.h"
#include "Support/AsyncStream.h"
#include "Support/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <string>

// For adapters whose client streams plain text pieces and ends normally only when the
// answer is complete: passes each piece on as a text delta, then one completion
// without details. Throws CancellationError as soon as `token` is cancelled after a
// wait; the client's own failure passes through unchanged.
QCoro::Task<> relayTextPieces(AsyncStream<std::string>& pieces, const AsyncStream<AIModelEvent>::Continuation& continuation,
                              const CancellationToken& token);
