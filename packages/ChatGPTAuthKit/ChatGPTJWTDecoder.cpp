/*
 * Extracts the account claims or the expiry from a JSON Web Token. Both public methods start in
 * payloadObject, which cuts the token at its dots, decodes the middle piece and returns it as a
 * JSON object, so a malformed token fails the same way in either. They then look up claims through
 * pointers into that local object and copy the values out before it goes away. A missing required
 * claim throws, while a missing optional one becomes nullopt.
 */
#include "ChatGPTAuthKit/ChatGPTJWTDecoder.h"

#include "ChatGPTAuthKit/ChatGPTJWTError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <vector>

namespace {

// Strict base64 (padding required, nothing outside the alphabet, no white space) of the
// payload once its base64url letters are swapped back and its padding restored.
std::string decodedPayloadBytes(std::string_view payload)
{
    std::string base64(payload);
    for (char& c : base64) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        }
    }
    // A payload of six letters gains "==" to make eight; a length already divisible by four gains
    // nothing.
    while (base64.size() % 4 != 0) {
        base64 += '=';
    }
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw ChatGPTJWTError::malformedToken();
    }
    return decoded.decoded.toStdString();
}

nlohmann::json payloadObject(std::string_view token)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The text after the last dot is pushed too, so "a.b." gives three pieces, the third empty,
    // and is refused below.
    while (true) {
        const std::size_t dot = token.find('.', start);
        pieces.push_back(token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (pieces.size() != 3 || pieces[0].empty() || pieces[1].empty() || pieces[2].empty()) {
        throw ChatGPTJWTError::malformedToken();
    }
    // With exceptions turned off, a parse failure yields a discarded value. That is not an object
    // either, so the one check below covers broken JSON as well as arrays and scalars.
    auto json = nlohmann::json::parse(decodedPayloadBytes(pieces[1]), nullptr, false);
    if (!json.is_object()) {
        throw ChatGPTJWTError::malformedToken();
    }
    return json;
}

// The result points into `object` and must not outlive it.
const nlohmann::json* member(const nlohmann::json& object, std::string_view name)
{
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Accepts a null `object`, so the result of member can be passed straight in when the outer claim
// may be missing.
std::optional<std::string> stringMember(const nlohmann::json* object, std::string_view name)
{
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    const auto* value = member(*object, name);
    return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

} // namespace

ChatGPTIdentityClaims ChatGPTJWTDecoder::decodeIdentity(std::string_view idToken)
{
    const nlohmann::json payload = payloadObject(idToken);
    const auto* auth = member(payload, ChatGPTOAuthEndpoints::authClaimName);
    if (!auth || !auth->is_object() || auth->empty()) {
        throw ChatGPTJWTError::missingAccountId();
    }
    auto accountId = stringMember(auth, "chatgpt_account_id");
    if (!accountId || accountId->empty()) {
        throw ChatGPTJWTError::missingAccountId();
    }
    // The top-level e-mail wins; the profile claim is asked only when that one is absent or not a
    // string.
    auto email = stringMember(&payload, "email");
    if (!email) {
        email = stringMember(member(payload, ChatGPTOAuthEndpoints::profileClaimName), "email");
    }
    return ChatGPTIdentityClaims{
        .accountId = std::move(*accountId),
        .email = std::move(email),
        .planType = stringMember(auth, "chatgpt_plan_type"),
    };
}

Date ChatGPTJWTDecoder::expirationDate(std::string_view accessToken)
{
    const nlohmann::json payload = payloadObject(accessToken);
    const auto* exp = member(payload, "exp");
    if (!exp || !exp->is_number()) {
        throw ChatGPTJWTError::missingExpiration();
    }
    // The JWT standard counts "exp" in seconds since 1970, and a fractional value is accepted as
    // well as a whole one.
    return Date{exp->get<double>()};
}
