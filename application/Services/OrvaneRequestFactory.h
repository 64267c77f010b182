#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"

class AppPreferencesStore;

// The generation metadata of one action from the person's AI preferences as they are at
// the moment of the call: connection, authentication method, model, prompt version and
// prompt preferences. Never fails; judging the metadata is the model factory's job.
// Main thread only.
class OrvaneRequestFactory {
public:
    // The preferences must outlive the factory and its copies.
    explicit OrvaneRequestFactory(AppPreferencesStore& preferences) : preferences_(&preferences) {}

    OrvaneGenerationMetadata generationMetadata(OrvaneAction action) const;

private:
    AppPreferencesStore* preferences_;
};
