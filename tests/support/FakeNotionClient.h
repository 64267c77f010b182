#pragma once

#include "NotionAPIKit/NotionClient.h"
#include "NotionAPIKit/NotionClientError.h"
#include "Support/Wakeup.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// A page client for tests. Records every call, then answers with the next scripted
// answer (a page ID or an error). When `holdsAnswers` is set, each call first waits
// until releaseNext() lets the oldest waiting call go on; cancelling a call's token
// ends its wait with CancellationError, as a cancelled request ends. A call whose
// token is already cancelled is recorded and throws CancellationError.
class FakeNotionClient final : public NotionClient {
public:
    struct Call {
        NotionPageRequest request;
        std::string apiKey;
    };
    using Answer = std::variant<std::string, std::exception_ptr>;

    void answerWith(std::string pageID) { answers.emplace_back(std::move(pageID)); }
    template <typename Error>
    void failWith(Error error)
    {
        answers.emplace_back(std::make_exception_ptr(std::move(error)));
    }

    QCoro::Task<std::string> createPage(NotionPageRequest request, std::string apiKey, CancellationToken token) override
    {
        calls.push_back(Call{std::move(request), std::move(apiKey)});
        token.throwIfCancelled();
        if (holdsAnswers) {
            auto gate = Wakeup::make();
            waiting_.push_back(gate);
            const auto registration = token.onCancel([gate] { gate->cancel(); });
            co_await gate->wait();
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected Notion page request";
            throw NotionClientError::invalidResponse();
        }
        const Answer answer = answers.front();
        answers.pop_front();
        if (const auto* error = std::get_if<std::exception_ptr>(&answer)) {
            std::rethrow_exception(*error);
        }
        co_return std::get<std::string>(answer);
    }

    // Lets the oldest call still waiting take its answer (on the next event-loop turn).
    void releaseNext()
    {
        while (!waiting_.empty()) {
            const auto gate = waiting_.front();
            waiting_.pop_front();
            if (!gate->isFinished()) {
                gate->resume();
                return;
            }
        }
        ADD_FAILURE() << "no Notion page request is waiting";
    }

    std::size_t waitingCount() const
    {
        std::size_t count = 0;
        for (const auto& gate : waiting_) {
            count += gate->isFinished() ? 0 : 1;
        }
        return count;
    }

    std::deque<Answer> answers;
    bool holdsAnswers = false;
    std::vector<Call> calls;

private:
    std::deque<std::shared_ptr<Wakeup>> waiting_;
};
