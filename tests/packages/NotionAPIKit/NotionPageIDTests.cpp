/*
 * Checks how a pasted Notion reference is turned into a page ID. normalized finds an ID in the
 * text and writes it in lower case with dashes, or gives back the trimmed text when there is none.
 * validated gives the same ID but throws NotionPageIDError in that second case. Each row runs both
 * on one reference.
 */
#include "NotionAPIKit/NotionPageID.h"
#include "NotionAPIKit/NotionPageIDError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(NotionPageID, NormalizesAndValidatesPastedReferences)
{
    struct Case {
        const char* name;
        std::string reference;
        std::string normalized;
        // None: not a page reference.
        std::optional<std::string> validated;
    };
    // Groups of 8, 4, 4, 4 and 12 digits: 0123456789ABCDEFabcdef0123456789 splits into 01234567,
    // 89ab, cdef, abcd and ef0123456789.
    const std::string canonical = "01234567-89ab-cdef-abcd-ef0123456789";
    // Dashes in a title break a run of digits: the hexadecimal letters of Decade-Face must not
    // become the start of the ID that follows them.
    const Case cases[] = {
        {"mixed-case digits between spaces and a line break", "  0123456789ABCDEFabcdef0123456789\n", canonical,
         canonical},
        {"dashed ID later wins over undashed digits earlier",
         "0123456789abcdef0123456789abcdef then 11111111-2222-3333-4444-55555555AAAA",
         "11111111-2222-3333-4444-55555555aaaa", "11111111-2222-3333-4444-55555555aaaa"},
        {"dashed ID inside text", "see 01234567-89AB-CDEF-ABCD-EF0123456789.", canonical, canonical},
        {"page URL with a title and a query",
         "https://www.notion.so/acme/Meeting-Notes-0123456789abcdefABCDEF0123456789?pvs=4&p=x", canonical, canonical},
        {"title of hexadecimal letters before the digits",
         "https://www.notion.so/Decade-Face-0123456789abcdefabcdef0123456789", canonical, canonical},
        {"a longer run gives its first 32 digits", "0123456789abcdefabcdef0123456789ffff", canonical, canonical},
        {"31 digits", "0123456789abcdefabcdef012345678", "0123456789abcdefabcdef012345678", std::nullopt},
        {"a group one digit short", " 0123456-89ab-cdef-abcd-ef0123456789 ", "0123456-89ab-cdef-abcd-ef0123456789",
         std::nullopt},
        {"text without an ID keeps its case", "\tMy Page\r\n", "My Page", std::nullopt},
        {"empty", "", "", std::nullopt},
        {"white space alone", " \n\t\u00a0", "", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(NotionPageID::normalized(test.reference), test.normalized);
        if (test.validated) {
            EXPECT_EQ(NotionPageID::validated(test.reference), *test.validated);
        } else {
            try {
                NotionPageID::validated(test.reference);
                // Reached only when validated returns, as a throw skips it.
                ADD_FAILURE() << "accepted";
            } catch (const NotionPageIDError& error) {
                EXPECT_EQ(error, NotionPageIDError::invalidReference());
                EXPECT_EQ(error.description(), "Paste a valid Notion page URL or page ID.");
            }
        }
    }
}
