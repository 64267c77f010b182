#include "ChatGPTAuthKit/OAuthStateToken.h"

#include "ChatGPTAuthKit/SecureRandomBytes.h"

std::string OAuthStateToken::generate(std::size_t byteCount)
{
    return secureRandomBytes(byteCount).toHex().toStdString();
}
