#include "ChatGPTAuthKit/ChatGPTJWTDecoder.h"
#include "ChatGPTAuthKit/ChatGPTJWTError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilder.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilderError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

std::string base64URL(const std::string& bytes, bool padded = false)
{
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!padded) {
        options |= QByteArray::OmitTrailingEquals;
    }
    return QByteArray::fromStdString(bytes).toBase64(options).toStdString();
}

std::string token(const nlohmann::json& payload, bool padded = false)
{
    return base64URL(R"({"alg":"RS256"})") + "." + base64URL(payload.dump(), padded) + ".c2lnbmF0dXJl";
}

const std::string authClaim(ChatGPTOAuthEndpoints::authClaimName);
const std::string profileClaim(ChatGPTOAuthEndpoints::profileClaimName);

nlohmann::json identityPayload(std::string account, std::optional<std::string> email = std::nullopt,
                               std::optional<std::string> plan = std::nullopt)
{
    nlohmann::json auth = {{"chatgpt_account_id", std::move(account)}};
    if (plan) {
        auth["chatgpt_plan_type"] = *plan;
    }
    nlohmann::json payload = {{authClaim, auth}};
    if (email) {
        payload["email"] = *email;
    }
    return payload;
}

// The reason a ChatGPTJWTError carries, or a description of what else happened.
template <typename Call>
std::string jwtFailure(Call call)
{
    try {
        call();
        return "no failure";
    } catch (const ChatGPTJWTError& error) {
        return error.description();
    }
}

const std::string malformed = "ChatGPT returned a malformed identity token.";
const std::string noAccount = "ChatGPT did not return an account identifier.";
const std::string noExpiration = "ChatGPT did not return an access-token expiration.";

} // namespace

TEST(ChatGPTJWTDecoder, RejectsTokensThatAreNotThreePiecesOfBase64URLJSONObjects)
{
    const std::string sound = base64URL(identityPayload("acc").dump());
    // {"a":123} in 12 characters, then one more: a remainder of 1 that no padding completes.
    const std::string lengthOneMod4 = "eyJhIjoxMjN9A";
    const struct {
        std::string token;
        std::string failure;
    } cases[] = {
        {"h." + sound, malformed},
        {"h." + sound + ".s.x", malformed},
        {"." + sound + ".s", malformed},
        {"h." + sound + ".", malformed},
        {"h..s", malformed},
        {"", malformed},
        {"h." + base64URL("[1,2]") + ".s", malformed},
        {"h." + base64URL("\"text\"") + ".s", malformed},
        {"h." + base64URL("{not json") + ".s", malformed},
        {"h." + lengthOneMod4 + ".s", malformed},
        {"h.eyJh Ijox fQ.s", malformed},
        {"h.eyJhIjoxfQ*.s", malformed},
        {"h.eyJhIjoxMjN9.s", noAccount},
        {"h." + base64URL(R"({"x":1})") + ".s", noAccount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(jwtFailure([&] { ChatGPTJWTDecoder::decodeIdentity(c.token); }), c.failure);
    }
}

TEST(ChatGPTJWTDecoder, ReadsTheAccountStrictlyAndEmailAndPlanLeniently)
{
    const auto claims = [](const nlohmann::json& payload) { return ChatGPTJWTDecoder::decodeIdentity(token(payload)); };
    EXPECT_EQ(claims(identityPayload("acc-1", "me@example.com", "plus")),
              (ChatGPTIdentityClaims{"acc-1", "me@example.com", "plus"}));
    EXPECT_EQ(ChatGPTJWTDecoder::decodeIdentity(token(identityPayload("acc-1"), true)),
              (ChatGPTIdentityClaims{"acc-1"}));

    nlohmann::json both = identityPayload("a", "top@example.com");
    both[profileClaim] = {{"email", "profile@example.com"}};
    EXPECT_EQ(claims(both).email, "top@example.com");
    nlohmann::json profileOnly = identityPayload("a");
    profileOnly[profileClaim] = {{"email", "profile@example.com"}};
    EXPECT_EQ(claims(profileOnly).email, "profile@example.com");
    nlohmann::json emptyTop = identityPayload("a", "");
    emptyTop[profileClaim] = {{"email", "profile@example.com"}};
    EXPECT_EQ(claims(emptyTop).email, "");
    nlohmann::json oddTypes = identityPayload("a");
    oddTypes["email"] = 5;
    oddTypes[profileClaim] = "not an object";
    oddTypes[authClaim]["chatgpt_plan_type"] = nullptr;
    EXPECT_EQ(claims(oddTypes), (ChatGPTIdentityClaims{"a"}));

    for (const nlohmann::json& payload : {
             nlohmann::json{{"email", "x@example.com"}},
             nlohmann::json{{authClaim, nlohmann::json::object()}},
             nlohmann::json{{authClaim, "acc"}},
             nlohmann::json{{authClaim, {{"chatgpt_account_id", ""}}}},
             nlohmann::json{{authClaim, {{"chatgpt_account_id", 42}}}},
             nlohmann::json{{authClaim, {{"chatgpt_plan_type", "plus"}}}},
         }) {
        SCOPED_TRACE(payload.dump());
        EXPECT_EQ(jwtFailure([&] { claims(payload); }), noAccount);
    }
}

TEST(ChatGPTJWTDecoder, ExpirationIsTheNumericExpClaim)
{
    EXPECT_EQ(ChatGPTJWTDecoder::expirationDate(token({{"exp", 1'700'000'000}})), Date{1'700'000'000});
    EXPECT_EQ(ChatGPTJWTDecoder::expirationDate(token({{"exp", 1'700'000'000.25}})), Date{1'700'000'000.25});
    EXPECT_EQ(jwtFailure([] { ChatGPTJWTDecoder::expirationDate(token({{"exp", "1700000000"}})); }), noExpiration);
    EXPECT_EQ(jwtFailure([] { ChatGPTJWTDecoder::expirationDate(token({{"exp", true}})); }), noExpiration);
    EXPECT_EQ(jwtFailure([] { ChatGPTJWTDecoder::expirationDate(token({{"iat", 1}})); }), noExpiration);
    EXPECT_EQ(jwtFailure([] { ChatGPTJWTDecoder::expirationDate("opaque-access-token"); }), malformed);
}

TEST(ChatGPTOAuthCredential, ExpiresAtTheMarginBeforeItsExpiry)
{
    const ChatGPTOAuthCredential credential{
        .accessToken = "a", .refreshToken = "r", .expiresAt = Date{1000}, .accountId = "acc"};
    EXPECT_TRUE(credential.isExpired(Date{700}, 300));
    EXPECT_FALSE(credential.isExpired(Date{699.999}, 300));
    EXPECT_FALSE(credential.isExpired(Date{999.999}, 0));
    EXPECT_TRUE(credential.isExpired(Date{1000}, 0));
}

TEST(ChatGPTOAuthCredential, JsonIsCompactWithReferenceDateSecondsAndWithoutAbsentMembers)
{
    const ChatGPTOAuthCredential full{
        .idToken = "id",
        .accessToken = "access",
        .refreshToken = "refresh",
        .expiresAt = Date::fromSecondsSinceReferenceDate(800'000'000.5),
        .accountId = "acc",
        .email = "me@example.com",
        .planType = "pro",
    };
    const std::string fullText = compactSortedJson(full.toJson());
    EXPECT_EQ(fullText, R"({"accessToken":"access","accountId":"acc","email":"me@example.com","expiresAt":800000000.5,)"
                        R"("idToken":"id","planType":"pro","refreshToken":"refresh"})");
    EXPECT_EQ(ChatGPTOAuthCredential::fromJson(parseJson(fullText)), full);

    const ChatGPTOAuthCredential bare{
        .accessToken = "a", .refreshToken = "r", .expiresAt = Date{978'307'260}, .accountId = "acc"};
    const std::string bareText = compactSortedJson(bare.toJson());
    EXPECT_EQ(bareText, R"({"accessToken":"a","accountId":"acc","expiresAt":60,"refreshToken":"r"})");
    EXPECT_EQ(ChatGPTOAuthCredential::fromJson(parseJson(bareText)), bare);

    EXPECT_EQ(
        ChatGPTOAuthCredential::fromJson(parseJson(
            R"({"other":1,"planType":null,"email":null,"idToken":null,"expiresAt":60.0,"refreshToken":"r","accountId":"acc","accessToken":"a"})")),
        bare);
    for (const char* key : {"accessToken", "refreshToken", "expiresAt", "accountId"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = bare.toJson();
        missing.erase(key);
        EXPECT_THROW(ChatGPTOAuthCredential::fromJson(missing), JsonDecodingError);
    }
    nlohmann::json textDate = bare.toJson();
    textDate["expiresAt"] = "60";
    EXPECT_THROW(ChatGPTOAuthCredential::fromJson(textDate), JsonDecodingError);
}

TEST(ChatGPTOAuthCredentialBuilder, ExchangeTakesTheIdentityAndTheAccessTokensOwnExpiry)
{
    const Date now{1'000};
    const std::string id = token(identityPayload("acc", "me@example.com", "plus"));
    const std::string access = token({{"exp", 5'000}});
    EXPECT_EQ(ChatGPTOAuthCredentialBuilder::exchanged({id, access, "refresh", 60}, now),
              (ChatGPTOAuthCredential{id, access, "refresh", Date{5'000}, "acc", "me@example.com", "plus"}));

    // An unreadable access token falls back to the stated lifetime, when it is positive.
    EXPECT_EQ(ChatGPTOAuthCredentialBuilder::exchanged({id, "opaque", "refresh", 60}, now).expiresAt, Date{1'060});
    for (std::optional<double> expiresIn :
         {std::optional<double>(), std::optional<double>(0), std::optional<double>(-5)}) {
        EXPECT_THROW(ChatGPTOAuthCredentialBuilder::exchanged({id, "opaque", "refresh", expiresIn}, now),
                     ChatGPTOAuthCredentialBuilderError);
    }
    // An identity failure always ends the build.
    EXPECT_EQ(jwtFailure([&] {
                  ChatGPTOAuthCredentialBuilder::exchanged({"bad", access, "refresh", 60}, now);
              }),
              malformed);
}

TEST(ChatGPTOAuthCredentialBuilder, RefreshMergesIntoTheStoredCredential)
{
    const Date now{1'000};
    const std::string storedId = token(identityPayload("acc", "old@example.com", "plus"));
    const ChatGPTOAuthCredential stored{storedId, "old-access",      "old-refresh", Date{900},
                                        "acc",    "old@example.com", "plus"};
    const std::string newAccess = token({{"exp", 9'000}});

    const auto onlyAccess = ChatGPTOAuthCredentialBuilder::refreshed(stored, {.accessToken = newAccess}, now);
    EXPECT_EQ(onlyAccess, (ChatGPTOAuthCredential{storedId, newAccess, "old-refresh", Date{9'000}, "acc",
                                                  "old@example.com", "plus"}));

    EXPECT_EQ(
        ChatGPTOAuthCredentialBuilder::refreshed(stored, {.accessToken = "opaque", .expiresIn = 30}, now).expiresAt,
        Date{1'030});
    EXPECT_THROW(ChatGPTOAuthCredentialBuilder::refreshed(stored, {.accessToken = "opaque"}, now),
                 ChatGPTOAuthCredentialBuilderError);

    // Without a new access token the stored expiry stays, whatever the answer says.
    EXPECT_EQ(ChatGPTOAuthCredentialBuilder::refreshed(stored, {.refreshToken = "r2", .expiresIn = 30}, now),
              (ChatGPTOAuthCredential{storedId, "old-access", "r2", Date{900}, "acc", "old@example.com", "plus"}));

    const std::string bareId = token(identityPayload("acc"));
    const auto bare = ChatGPTOAuthCredentialBuilder::refreshed(stored, {.idToken = bareId}, now);
    EXPECT_EQ(bare.email, "old@example.com");
    EXPECT_EQ(bare.planType, "plus");
    EXPECT_EQ(bare.idToken, bareId);

    const std::string newerId = token(identityPayload("acc", "new@example.com", "pro"));
    const auto newer = ChatGPTOAuthCredentialBuilder::refreshed(stored, {.idToken = newerId}, now);
    EXPECT_EQ(newer.email, "new@example.com");
    EXPECT_EQ(newer.planType, "pro");

    try {
        ChatGPTOAuthCredentialBuilder::refreshed(stored, {.idToken = token(identityPayload("other"))}, now);
        ADD_FAILURE() << "a refresh for another account was accepted";
    } catch (const ChatGPTOAuthCredentialBuilderError& error) {
        EXPECT_EQ(error, ChatGPTOAuthCredentialBuilderError::accountMismatch());
        EXPECT_EQ(error.description(), "ChatGPT returned credentials for a different account. Sign in again.");
    }
    // The stored identity token is read again; when it has become unreadable, so is the refresh.
    ChatGPTOAuthCredential unreadable = stored;
    unreadable.idToken = "bad";
    EXPECT_EQ(
        jwtFailure([&] { ChatGPTOAuthCredentialBuilder::refreshed(unreadable, {.accessToken = newAccess}, now); }),
        malformed);
    // Without any identity token the stored account fields stay.
    unreadable.idToken.reset();
    EXPECT_EQ(ChatGPTOAuthCredentialBuilder::refreshed(unreadable, {.accessToken = newAccess}, now).accountId, "acc");
}
