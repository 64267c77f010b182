/*
 * Checks the value semantics of the records that describe a request, its phases and its prepared
 * content. Raw strings must parse exactly, output keys must hash in step with their equality, and
 * records must differ as soon as one compared part does. Several tests copy a sample, change one
 * member and compare, so a member left out of the comparison shows up as an unexpected match.
 */
#include "Domain/OrvaneGenerationState.h"
#include "Domain/OrvaneOutputKey.h"
#include "Domain/OrvaneOutputPhase.h"
#include "Domain/OrvanePresentation.h"
#include "Domain/OrvaneRequest.h"
#include "Domain/OrvaneTriggerPhase.h"
#include "Domain/OrvaneTriggerSource.h"
#include "Domain/PreparedContentEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace {

// parse() may yield nothing, so the dereference relies on this literal being a valid UUID. Being
// fixed, it lets two calls of sampleRequest() give equal requests.
const Uuid itemID = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");

// The white space around the source text matters: a test below expects a request with the trimmed
// text to be unequal.
OrvaneRequest sampleRequest()
{
    return OrvaneRequest{
        .itemID = itemID,
        .sourceText = "  Source text\n",
        .metadata = CopyMetadata{.contentType = CopiedContentType::text},
        .generationMetadata = OrvaneGenerationMetadata{.providerIdentifier = "provider", .promptVersion = 2},
        .invocationMetadata = OrvaneInvocationMetadata{},
        .requestedAt = Date{1'700'000'000.0},
    };
}

} // namespace

TEST(DomainRecords, TriggerSourceAndPresentationRawValuesAreExact)
{
    EXPECT_EQ(rawValue(OrvaneTriggerSource::doubleCopy), "double_copy");
    EXPECT_EQ(fromRawValue<OrvaneTriggerSource>("double_copy"), OrvaneTriggerSource::doubleCopy);
    EXPECT_EQ(fromRawValue<OrvaneTriggerSource>("manual"), OrvaneTriggerSource::manual);
    // The enumerator's own spelling, doubleCopy, is not its raw value and must not parse; nor may
    // other capitals or a hyphen in place of the underscore.
    for (const char* raw : {"doubleCopy", "Double_Copy", "double-copy", "Manual", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(fromRawValue<OrvaneTriggerSource>(raw), std::nullopt);
    }

    EXPECT_EQ(fromRawValue<OrvanePresentation>("notch"), OrvanePresentation::notch);
    EXPECT_EQ(fromRawValue<OrvanePresentation>("floating"), OrvanePresentation::floating);
    for (const char* raw : {"Notch", "FLOATING", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(fromRawValue<OrvanePresentation>(raw), std::nullopt);
    }
}

TEST(DomainRecords, OutputKeysDifferByItemAndActionAndServeAsMapKeys)
{
    const OrvaneOutputKey summary{itemID, OrvaneAction::summarize};
    const OrvaneOutputKey translation{itemID, OrvaneAction::translate};
    const OrvaneOutputKey otherItem{Uuid::random(), OrvaneAction::summarize};
    EXPECT_NE(summary, translation);
    EXPECT_NE(summary, otherItem);
    // The id goes out as lower-case text and is parsed again, yet equals the one written in
    // capitals, so letter case is no part of a key.
    EXPECT_EQ(summary, (OrvaneOutputKey{*Uuid::parse(itemID.lowercaseString()), OrvaneAction::summarize}));

    std::unordered_map<OrvaneOutputKey, std::string> texts;
    texts[summary] = "summary";
    texts[translation] = "translation";
    texts[otherItem] = "other";
    // Four writes leave three entries: this new key equals summary and must hash alike, so it
    // replaces the first text instead of adding a fourth.
    texts[OrvaneOutputKey{itemID, OrvaneAction::summarize}] = "summary again";
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.at(summary), "summary again");
    EXPECT_EQ(texts.at(translation), "translation");
}

TEST(DomainRecords, RequestsCompareEveryMember)
{
    const OrvaneRequest request = sampleRequest();
    EXPECT_EQ(request, sampleRequest());

    OrvaneRequest later = request;
    // A double near 1.7 billion moves in steps of about 0.24 microseconds, so an added millisecond
    // is not lost to rounding.
    later.requestedAt = request.requestedAt.addingSeconds(0.001);
    EXPECT_NE(later, request);

    OrvaneRequest inNotch = request;
    inNotch.invocationMetadata.presentation = OrvanePresentation::notch;
    EXPECT_NE(inNotch, request);

    OrvaneRequest trimmed = request;
    trimmed.sourceText = "Source text";
    EXPECT_NE(trimmed, request);
}

TEST(DomainRecords, PhasesCompareByCaseAndPayload)
{
    const OrvaneRequest request = sampleRequest();
    const OrvaneOutputKey key{itemID, OrvaneAction::summarize};

    using Output = OrvaneOutputPhase;
    EXPECT_EQ((Output{Output::Processing{request, "Hel"}}), (Output{Output::Processing{request, "Hel"}}));
    // The text inside the phase counts, so growing from "Hel" to "Hello" is a change for whoever
    // compares phases.
    EXPECT_NE((Output{Output::Processing{request, "Hel"}}), (Output{Output::Processing{request, "Hello"}}));
    EXPECT_NE((Output{Output::Failure{"timed out", request}}), (Output{Output::Failure{"offline", request}}));
    // An empty message does not bring a failure any closer to idle; the case alone already
    // separates them.
    EXPECT_NE((Output{Output::Idle{}}), (Output{Output::Failure{"", request}}));
    EXPECT_EQ((Output{Output::Idle{}}), (Output{Output::Idle{}}));

    using Trigger = OrvaneTriggerPhase;
    EXPECT_EQ(Trigger{}, (Trigger{Trigger::Idle{}}));
    EXPECT_NE((Trigger{Trigger::Preparing{OrvaneAction::summarize}}),
              (Trigger{Trigger::Preparing{OrvaneAction::translate}}));
    // Processing, Result and Failure carry the same key here, so nothing but the case can tell
    // them apart. The comparison of two results further down turns this round: same case and item,
    // other action.
    EXPECT_NE((Trigger{Trigger::Processing{key}}), (Trigger{Trigger::Result{key}}));
    EXPECT_NE((Trigger{Trigger::Result{key}}), (Trigger{Trigger::Failure{key}}));
    EXPECT_NE((Trigger{Trigger::Result{key}}), (Trigger{Trigger::Result{{itemID, OrvaneAction::translate}}}));
    EXPECT_EQ((Trigger{Trigger::Processing{key}}), (Trigger{Trigger::Processing{key}}));

    using Generation = OrvaneGenerationState;
    EXPECT_NE((Generation{Generation::Processing{request, "a"}}), (Generation{Generation::Processing{request, "ab"}}));
    // Both sides hold empty text and the same request, which leaves the case as the only
    // difference.
    EXPECT_NE((Generation{Generation::Processing{request, ""}}), (Generation{Generation::Failure{"", request}}));
    EXPECT_EQ((Generation{Generation::Failure{"failed", request}}),
              (Generation{Generation::Failure{"failed", request}}));
}

TEST(DomainRecords, PreparedContentComparesEveryMember)
{
    const PreparedContent content{.text = "a", .skippedFileNames = {"one.bin", "two.bin"}};
    // The same two names in another order make a different value, so skipped files compare as a
    // sequence and not as a set.
    EXPECT_NE(content, (PreparedContent{.text = "a", .skippedFileNames = {"two.bin", "one.bin"}}));
    EXPECT_NE(content,
              (PreparedContent{
                  .text = "a", .skippedFileNames = {"one.bin", "two.bin"}, .contentType = CopiedContentType::image}));

    const PreparedContentContext withoutSource{};
    // A source application with nothing filled in is still present, and that differs from having
    // none.
    const PreparedContentContext withSource{.sourceApplication = CopySourceApplication{}};
    EXPECT_NE(withoutSource, withSource);

    using Event = PreparedContentEvent;
    // Same case and message: only the context differs, so events must compare it as well.
    EXPECT_NE((Event{Event::Failed{"unreadable", withoutSource}}), (Event{Event::Failed{"unreadable", withSource}}));
    EXPECT_EQ((Event{Event::Failed{"unreadable", withSource}}), (Event{Event::Failed{"unreadable", withSource}}));
    EXPECT_NE((Event{Event::Preparing{withSource}}), (Event{Event::Failed{"", withSource}}));
    EXPECT_NE((Event{Event::Ready{content, withSource}}),
              (Event{Event::Ready{PreparedContent{.text = "a"}, withSource}}));
}
