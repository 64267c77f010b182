/*
 * Loads the model list in at most two attempts: one with the credential as handed out and, if the
 * server answers that with 401, one with a force-renewed credential. Both go through load(), which
 * publishes a non-empty list; any failure, cancellation or empty list leaves the published models
 * as they were and ends as false. The list may be destroyed while a coroutine is suspended, so the
 * watcher is checked before members are used again.
 */
#include "Services/ChatGPTModelList.h"

#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"
#include "Support/CancellationError.h"

ChatGPTModelList::ChatGPTModelList(ChatGPTModelsClient& client, Credential credential)
    : models(ChatGPTModel::fallbackModels()), client_(client), credential_(std::move(credential))
{
}

ChatGPTModelList::~ChatGPTModelList()
{
    lifetimeCancellation_.cancel();
}

QCoro::Task<bool> ChatGPTModelList::refresh(CancellationToken cancellation)
{
    const auto watcher = lifetime_.watcher();
    // The request stops when the caller cancels or the list goes.
    const CancellationToken request = lifetimeCancellation_.makeChild();
    // Kept in a local until the coroutine ends, so one registration covers both attempts.
    const CancellationRegistration forward = cancellation.onCancel([request] { request.cancel(); });
    std::optional<ChatGPTCredential> credential;
    try {
        credential = co_await credential_(false);
    } catch (...) {
        co_return false;
    }
    if (!watcher.isAlive() || cancellation.isCancelled()) {
        co_return false;
    }
    bool rejected = false;
    try {
        co_return co_await load(*credential, request);
    } catch (const ChatGPTModelsClientError& error) {
        // Only a server error with status 401 sets the flag; a 500 or another reason leaves it
        // false and ends the run below.
        const auto* server = std::get_if<ChatGPTModelsClientError::Server>(&error.reason());
        rejected = server && server->status == 401;
    } catch (...) {
    }
    if (!rejected || !watcher.isAlive() || cancellation.isCancelled()) {
        co_return false;
    }
    try {
        credential = co_await credential_(true);
        if (!watcher.isAlive() || cancellation.isCancelled()) {
            co_return false;
        }
        // There is no third attempt: a second 401 lands in the catch below and gives false.
        co_return co_await load(*credential, request);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> ChatGPTModelList::load(ChatGPTCredential credential, CancellationToken cancellation)
{
    const auto watcher = lifetime_.watcher();
    auto models = co_await client_.fetchModels(credential.accessToken, credential.accountId, cancellation);
    if (!watcher.isAlive() || cancellation.isCancelled()) {
        // In refresh() this ends in catch (...) with `rejected` still false, so a cancelled load
        // is not repeated.
        throw CancellationError();
    }
    if (models.empty()) {
        co_return false;
    }
    this->models = std::move(models);
    co_return true;
}
