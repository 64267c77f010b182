/*
 * Makes a credential out of a grant's answer. exchanged builds one from scratch, while refreshed
 * copies the stored one and overrides what the answer brought. Both read identity claims through
 * ChatGPTJWTDecoder and share the expiry helper. The result is returned by value, so a throw
 * leaves the stored credential as it was.
 */
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilder.h"

#include "ChatGPTAuthKit/ChatGPTJWTDecoder.h"
#include "ChatGPTAuthKit/ChatGPTJWTError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilderError.h"

namespace {

// Only the access token's own failure is absorbed, in favour of the stated lifetime.
Date expiry(const std::string& accessToken, std::optional<double> expiresIn, Date now)
{
    // A token that cannot be decoded and one without "exp" both end in the fallback: `now` at 1000
    // with a lifetime of 3600 gives 4600. A zero or negative lifetime is refused.
    try {
        return ChatGPTJWTDecoder::expirationDate(accessToken);
    } catch (const ChatGPTJWTError&) {
        if (expiresIn && *expiresIn > 0) {
            return now.addingSeconds(*expiresIn);
        }
        throw ChatGPTOAuthCredentialBuilderError::missingExpiration();
    }
}

} // namespace

ChatGPTOAuthCredential ChatGPTOAuthCredentialBuilder::exchanged(const ChatGPTTokenResponse& from, Date now)
{
    ChatGPTIdentityClaims identity = ChatGPTJWTDecoder::decodeIdentity(from.idToken);
    return ChatGPTOAuthCredential{
        .idToken = from.idToken,
        .accessToken = from.accessToken,
        .refreshToken = from.refreshToken,
        .expiresAt = expiry(from.accessToken, from.expiresIn, now),
        .accountId = std::move(identity.accountId),
        .email = std::move(identity.email),
        .planType = std::move(identity.planType),
    };
}

ChatGPTOAuthCredential ChatGPTOAuthCredentialBuilder::refreshed(const ChatGPTOAuthCredential& stored,
                                                                const ChatGPTTokenRefreshResponse& with, Date now)
{
    ChatGPTOAuthCredential merged = stored;
    merged.idToken = with.idToken ? with.idToken : stored.idToken;
    merged.accessToken = with.accessToken.value_or(stored.accessToken);
    merged.refreshToken = with.refreshToken.value_or(stored.refreshToken);

    // Runs for a kept identity token as well as a new one, so a stored token that cannot be
    // decoded also stops the refresh.
    if (merged.idToken) {
        ChatGPTIdentityClaims identity = ChatGPTJWTDecoder::decodeIdentity(*merged.idToken);
        if (identity.accountId != stored.accountId) {
            throw ChatGPTOAuthCredentialBuilderError::accountMismatch();
        }
        merged.email = identity.email ? identity.email : stored.email;
        merged.planType = identity.planType ? identity.planType : stored.planType;
    }
    // Without a new access token the old expiry stays and `expiresIn` is ignored, since the token
    // it would describe was not replaced.
    if (with.accessToken) {
        merged.expiresAt = expiry(*with.accessToken, with.expiresIn, now);
    }
    return merged;
}
