/*
 * Checks the JSON body for creating a Notion page, byte for byte and with its members in a fixed
 * order: parent, properties, markdown. The parent ID is written without being checked, while text
 * that is not valid UTF-8 throws instead of giving a body.
 */
#include "NotionAPIKit/NotionPageRequest.h"

#include "Support/JsonEncodingError.h"
#include "Support/JsonStyle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(NotionPageRequest, WritesTheExactBody)
{
    struct Case {
        const char* name;
        NotionPageRequest request;
        std::string body;
    };
    const Case cases[] = {
        {"title and Markdown",
         NotionPageRequest("01234567-89ab-cdef-abcd-ef0123456789", "Notes / ideas", "# Hi\n\nA/B \"q\""),
         R"({"parent":{"page_id":"01234567-89ab-cdef-abcd-ef0123456789"},)"
         R"("properties":{"title":{"title":[{"type":"text","text":{"content":"Notes / ideas"}}]}},)"
         R"("markdown":"# Hi\n\nA/B \"q\""})"},
        {"empty title still gives one text element, parent kept as given", NotionPageRequest("not an id", "", ""),
         R"({"parent":{"page_id":"not an id"},"properties":{"title":{"title":[{"type":"text","text":{"content":""}}]}},)"
         R"("markdown":""})"},
        {"non-Latin text as UTF-8", NotionPageRequest("p", "\u65e5\u672c", "\U0001F600\t\x01"),
         "{\"parent\":{\"page_id\":\"p\"},\"properties\":{\"title\":{\"title\":[{\"type\":\"text\",\"text\":{"
         "\"content\":"
         "\"\u65e5\u672c\"}}]}},\"markdown\":\"\U0001F600\\t\\u0001\"}"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(declarationOrderJson(test.request.toJson()), test.body);
        // ASSERT guards the index in the next line.
        ASSERT_EQ(test.request.properties.title.title.size(), 1u);
        EXPECT_EQ(test.request.properties.title.title[0].type, "text");
    }
}

TEST(NotionPageRequest, TextThatIsNotUtf8CannotBeWritten)
{
    // C3 opens a two-byte sequence, but 28 is no continuation byte.
    EXPECT_THROW(declarationOrderJson(NotionPageRequest("p", "t", "broken \xC3\x28").toJson()), JsonEncodingError);
}
