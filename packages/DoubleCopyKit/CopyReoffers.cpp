/*
 * Decides whether a publication belongs to a copy already seen, from one remembered copy and one
 * remembered concealed copy. take asks isReoffer first and replaces or clears copy_ only when the
 * answer is no, while takeUnread works from types and times alone and touches only secret_. The
 * two paths share nothing but span_, so either can be used without the other, but publications
 * must be handed over in the order they came.
 */
#include "DoubleCopyKit/CopyReoffers.h"

#include "DoubleCopyKit/ConcealedCopyMarker.h"
#include "DoubleCopyKit/CopiedTextFingerprint.h"

#include <string_view>
#include <variant>

namespace {

const CopiedPasteboardPayload::Text* readableText(const std::optional<CopiedPasteboardPayload>& payload)
{
    // Text marked tooLarge counts as no text at all, so take forgets the last copy when one
    // arrives.
    const auto* text = payload ? std::get_if<CopiedPasteboardPayload::Text>(&payload->value) : nullptr;
    return text && !text->tooLarge ? text : nullptr;
}

} // namespace

bool CopyReoffers::offersTextAgain(const CopiedPasteboardPayload& copy, const CopiedPasteboardPayload& reoffer)
{
    const auto* copied = std::get_if<CopiedPasteboardPayload::Text>(&copy.value);
    const auto* offered = std::get_if<CopiedPasteboardPayload::Text>(&reoffer.value);
    if (!copied || !offered || copied->tooLarge || offered->tooLarge) {
        return false;
    }
    const std::string_view text = copied->text;
    // One way only: a copy "a\n" matches a re-offer "a", but a copy "a" does not match "a\n", nor
    // does "a\n\n" match "a".
    return text == offered->text || (text.ends_with('\n') && text.substr(0, text.size() - 1) == offered->text);
}

bool CopyReoffers::isReoffer(const Publication& publication) const
{
    const auto* text = readableText(publication.payload);
    if (!copy_ || !text || publication.concealed || publication.types == copy_->types) {
        return false;
    }
    const double gap = publication.announcedAt - copy_->lastAt;
    // Written so that a gap that is not a number fails too.
    if (!(gap >= 0 && gap <= span_)) {
        return false;
    }
    // Sizes are compared first, so a digest is computed only where it could match. For a copy
    // "ab\n" of size 3, a re-offer "ab" has 2 + 1 == 3 and is checked against the digest taken
    // without the newline.
    if (text->text.size() == copy_->size) {
        return CopiedTextFingerprint::make(text->text) == copy_->fingerprint;
    }
    return copy_->fingerprintWithoutNewline && text->text.size() + 1 == copy_->size
           && CopiedTextFingerprint::make(text->text) == *copy_->fingerprintWithoutNewline;
}

bool CopyReoffers::take(const Publication& publication)
{
    if (isReoffer(publication)) {
        // isReoffer returned true, so copy_ holds a value. Moving lastAt makes the span run from
        // the latest re-offer: with a span of 1, re-offers 0.8 and 1.6 seconds after the copy both
        // pass.
        copy_->lastAt = publication.announcedAt;
        return true;
    }
    const auto* text = readableText(publication.payload);
    if (!text || publication.concealed) {
        // Without readable, unconcealed text there is nothing to match later, and the earlier copy
        // is no longer the last one.
        copy_.reset();
        return false;
    }
    Copy copy{.types = publication.types,
              .size = text->text.size(),
              .fingerprint = CopiedTextFingerprint::make(text->text),
              .fingerprintWithoutNewline = std::nullopt,
              .lastAt = publication.announcedAt};
    if (text->text.ends_with('\n')) {
        copy.fingerprintWithoutNewline =
            CopiedTextFingerprint::make(std::string_view(text->text).substr(0, text->text.size() - 1));
    }
    copy_ = std::move(copy);
    return false;
}

bool CopyReoffers::takeUnread(double announcedAt, const std::vector<std::string>& types)
{
    if (ConcealedCopyMarker::isDeclaredIn(types)) {
        // A new marked publication starts over, dropping any re-offer types learned from the
        // previous concealed copy.
        secret_ = Secret{.types = types, .reofferTypes = std::nullopt, .lastAt = announcedAt};
        return true;
    }
    if (!secret_) {
        return false;
    }
    // No gap is checked here; these types and this time become what later publications are
    // measured against.
    if (!secret_->reofferTypes) {
        secret_->reofferTypes = types;
        secret_->lastAt = announcedAt;
        return true;
    }
    const double gap = announcedAt - secret_->lastAt;
    if (types == *secret_->reofferTypes && gap >= 0 && gap <= span_) {
        secret_->lastAt = announcedAt;
        return true;
    }
    // After this, unmarked publications are not concealed until another marked one comes.
    secret_.reset();
    return false;
}
