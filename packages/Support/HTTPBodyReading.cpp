/*
 * Collects streamed chunks up to a limit, then cancels the stream.
 */
#include "Support/HTTPBodyReading.h"

QCoro::Task<std::string> readBodyPrefix(AsyncStream<std::string>& body, std::size_t limit)
{
    std::string collected;
    collected.reserve(std::min<std::size_t>(limit, 4096));
    while (collected.size() < limit) {
        auto chunk = co_await body.next();
        if (!chunk) {
            break;
        }
        // With limit 10 and 8 bytes held, a 5-byte chunk adds 2.
        collected.append(chunk->substr(0, limit - collected.size()));
    }
    body.cancel();
    co_return collected;
}
