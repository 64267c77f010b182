#pragma once

#include <QUrl>

#include <string>

class HTTPTransport;
class KeychainCredentialStore;
class ServicesRequestChannel;

// What a start of the application may put in place of the production parts. Each left empty
// gets the real one: the network, the login keyring, no requests from outside, the build's
// update feed and key, the build's web site. Everything given must outlive the application's shell.
struct OrvaneWiringOptions {
    HTTPTransport* transport = nullptr;
    KeychainCredentialStore* keychain = nullptr;
    // The listening request channel of the one running instance; null: none arrive.
    ServicesRequestChannel* servicesChannel = nullptr;
    // Empty: the build's ORVANE_UPDATE_FEED_URL and ORVANE_UPDATE_PUBLIC_KEY (base64 Ed25519).
    QUrl updateFeedURL;
    std::string updatePublicKey;
    // Empty: the build's ORVANE_WEBSITE_URL.
    QUrl websiteURL;
};
