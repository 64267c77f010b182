#include "ChatGPTAuthKit/PKCEPair.h"

#include "ChatGPTAuthKit/SecureRandomBytes.h"

#include <QCryptographicHash>

namespace {

std::string base64URLWithoutPadding(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

} // namespace

PKCEPair::PKCEPair(std::string verifier)
    : verifier(std::move(verifier)), challenge(challengeForVerifier(this->verifier))
{
}

std::string PKCEPair::randomVerifier(std::size_t byteCount)
{
    return base64URLWithoutPadding(secureRandomBytes(byteCount));
}

std::string PKCEPair::challengeForVerifier(std::string_view verifier)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(verifier.data(), static_cast<qsizetype>(verifier.size())), QCryptographicHash::Sha256);
    return base64URLWithoutPadding(digest);
}
