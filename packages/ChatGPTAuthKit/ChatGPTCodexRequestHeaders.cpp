/*
 * Puts the bearer token, account and fixed client identity on a request. apply ends in
 * applyUserAgent, so requests with and without a credential carry the same User-Agent.
 */
#include "ChatGPTAuthKit/ChatGPTCodexRequestHeaders.h"

#include "Support/HTTPRequest.h"

void ChatGPTCodexRequestHeaders::apply(HTTPRequest& request, const std::string& accessToken,
                                       const std::string& accountId)
{
    request.setHeader("Authorization", "Bearer " + accessToken);
    request.setHeader("ChatGPT-Account-ID", accountId);
    request.setHeader("originator", std::string(originator));
    applyUserAgent(request);
}

void ChatGPTCodexRequestHeaders::applyUserAgent(HTTPRequest& request)
{
    request.setHeader("User-Agent", std::string(userAgent));
}
