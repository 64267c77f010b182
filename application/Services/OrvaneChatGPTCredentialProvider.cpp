/*
 * Passes credential requests to the configuration store, returning its task without awaiting it.
 */
#include "Services/OrvaneChatGPTCredentialProvider.h"

#include "Services/AIConfigurationStore.h"

QCoro::Task<ChatGPTCredential> OrvaneChatGPTCredentialProvider::credential(bool forceRefresh)
{
    return aiConfiguration_.validChatGPTAccessCredential(forceRefresh);
}
