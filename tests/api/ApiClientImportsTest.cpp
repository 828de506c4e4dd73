// Reading a cURL command into the store: into the request being edited, or
// as the draft.

#include "api/ApiStoreSupport.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Checks how the store turns curl text into a request, depending on the id passed with it. The id
// of a saved request rewrites that request where it stands, the draft's id rewrites the draft, and
// no id or an unknown one opens a new draft. Text that cannot be read as a command must return
// false and leave the requests, the draft and the open counter as they were.
const QString command = "curl -X PUT 'https://api.test/items/7?v=2' -H 'X-Trace: 1' -u jane:pw --json '{\"a\":1}'";

TEST(ApiClientImports, ACommandReplacesASavedRequestInPlace)
{
    ApiRequest first = namedRequest("first");
    ApiRequest target = namedRequest("Update item", "https://old.test");
    target.checks = {ApiCheck::make(), ApiCheck::make()};
    target.captures = {ApiCapture::make()};
    target.headers = {ApiPair::make("Old", "1")};
    ApiRequest last = namedRequest("last");
    writeWorkspace({{collectionOf("A", {first, target, last})}, {}, std::nullopt});
    auto client = readyClient();
    // Taken before the import, because the request being rewritten is not the selected one:
    // loading selects "first", and the import must not move the selection to the target.
    const std::optional<QString> selected = client->selected();

    ASSERT_TRUE(client->importCurl(command, target.id));
    const std::vector<ApiRequest>& requests = client->collections().front().requests;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], first);
    EXPECT_EQ(requests[2], last);
    const ApiRequest& updated = requests[1];
    // Identity and what curl cannot express (id, name, checks, captures) stay from the target;
    // method, URL, params, headers, body and auth come from the command.
    EXPECT_EQ(updated.id, target.id);
    EXPECT_EQ(updated.name, "Update item");
    EXPECT_EQ(updated.checks, target.checks);
    EXPECT_EQ(updated.captures, target.captures);
    EXPECT_EQ(updated.method, "PUT");
    EXPECT_EQ(updated.url, "https://api.test/items/7?v=2");
    ASSERT_EQ(updated.params.size(), 1u);
    EXPECT_EQ(updated.params[0].key, "v");
    // The "Old" header is gone, so headers are replaced and not merged. --json sets the body kind
    // and adds Accept after X-Trace, while -u ends up in auth and not as an Authorization header.
    ASSERT_EQ(updated.headers.size(), 2u);
    EXPECT_EQ(updated.headers[0].key, "X-Trace");
    EXPECT_EQ(updated.headers[1].key, "Accept");
    EXPECT_EQ(updated.bodyKind, ApiBodyKind::json);
    EXPECT_EQ(updated.body, "{\"a\":1}");
    EXPECT_EQ(updated.auth.kind, ApiAuthKind::basic);
    EXPECT_EQ(updated.auth.username, "jane");
    EXPECT_EQ(client->selected(), selected);
    EXPECT_FALSE(client->draft());
    EXPECT_TRUE(client->savePending());
}

TEST(ApiClientImports, ACommandForTheDraftOrForNothingOpensAsTheDraft)
{
    writeWorkspace({{}, {}, std::nullopt});
    auto client = readyClient();
    ASSERT_TRUE(client->importCurl("curl https://first.test"));
    ASSERT_TRUE(client->draft());
    const QString draftId = client->draft()->id;
    EXPECT_EQ(client->selected(), draftId);

    // Into the draft: it keeps its id.
    ASSERT_TRUE(client->importCurl("curl -d a=1 https://second.test", draftId));
    EXPECT_EQ(client->draft()->id, draftId);
    EXPECT_EQ(client->draft()->url, "https://second.test");
    EXPECT_EQ(client->draft()->bodyKind, ApiBodyKind::form);

    // An id that matches nothing opens a new draft.
    const int opened = client->openTick();
    ASSERT_TRUE(client->importCurl("curl https://third.test", QStringLiteral("NO-SUCH-ID")));
    EXPECT_NE(client->draft()->id, draftId);
    EXPECT_EQ(client->draft()->url, "https://third.test");
    EXPECT_EQ(client->openTick(), opened + 1);
    EXPECT_TRUE(client->collections().empty());
}

TEST(ApiClientImports, TextThatIsNotACommandChangesNothing)
{
    ApiRequest saved = namedRequest("kept");
    writeWorkspace({{collectionOf("A", {saved})}, {}, std::nullopt});
    auto client = readyClient();
    ASSERT_TRUE(client->importCurl("curl https://draft.test"));
    const std::optional<ApiRequest> draft = client->draft();
    const int opened = client->openTick();
    // Another program, a curl call without a URL, and a null string. Each is tried against the
    // saved request, the draft and no target.
    for (const QString& text : {QString("wget https://x.test"), QString("curl -H 'A: b'"), QString()}) {
        EXPECT_FALSE(client->importCurl(text, saved.id));
        EXPECT_FALSE(client->importCurl(text, draft->id));
        EXPECT_FALSE(client->importCurl(text));
    }
    EXPECT_EQ(client->draft(), draft);
    EXPECT_EQ(client->collections().front().requests.front(), saved);
    EXPECT_EQ(client->openTick(), opened);
}

} // namespace
