#pragma once

#include "ChatGPTAuthKit/ChatGPTModel.h"
#include "ChatGPTSubscriptionModel/ChatGPTCredential.h"
#include "Support/CancellationToken.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class ChatGPTModelsClient;

// The models offered to the signed-in ChatGPT account, loaded on request. Main thread only.
class ChatGPTModelList {
public:
    // The account's access credential, renewed first when `forceRefresh` is set; it never
    // asks the person to unlock the keyring.
    using Credential = std::function<QCoro::Task<ChatGPTCredential>(bool forceRefresh)>;

    // The client must outlive the list.
    ChatGPTModelList(ChatGPTModelsClient& client, Credential credential);
    // Stops a load under way.
    ~ChatGPTModelList();
    ChatGPTModelList(const ChatGPTModelList&) = delete;
    ChatGPTModelList& operator=(const ChatGPTModelList&) = delete;

    // The built-in list until one is loaded.
    Published<std::vector<ChatGPTModel>> models;

    // Loads the account's models and publishes them unless the list is empty; a 401 renews
    // the sign-in once and loads again. Returns whether a list was published; never throws.
    // Cancelling `cancellation` stops the request, and a cancelled run publishes nothing.
    QCoro::Task<bool> refresh(CancellationToken cancellation);

private:
    QCoro::Task<bool> load(ChatGPTCredential credential, CancellationToken cancellation);

    ChatGPTModelsClient& client_;
    Credential credential_;
    // Cancelled when the list goes: stops its requests.
    CancellationToken lifetimeCancellation_;
    LifetimeGuard lifetime_;
};
