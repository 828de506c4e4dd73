#include "share/ShareDrafts.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace mirelto {
namespace {

// The API client's three shareable kinds arrive as drafts of their own kind,
// each with an identity of its own, and nothing arrives once the drafts are gone.
TEST(ShareDrafts, TheApiActionMakesADraftOfEachKind)
{
    ApiCollection collection = ApiCollection::make("Users");
    ApiEnvironment environment = ApiEnvironment::make("Dev");
    ApiRequest request = ApiRequest::make("Login", "POST", "https://api.test/login");
    struct Case {
        ApiShareable given;
        ShareKind kind;
        ShareItem item;
    };
    const std::vector<Case> cases = {
        {collection, ShareKind::collection, ShareItem(collection)},
        {environment, ShareKind::environment, ShareItem(environment)},
        {request, ShareKind::request, ShareItem(request)},
    };
    auto drafts = std::make_unique<ShareDrafts>();
    QSignalSpy changed(drafts.get(), &ShareDrafts::draftChanged);
    const ApiShareAction share = drafts->apiAction();
    QUuid last;
    for (const Case& c : cases) {
        share(c.given);
        ASSERT_TRUE(drafts->draft());
        EXPECT_EQ(drafts->draft()->item.kind(), c.kind);
        EXPECT_EQ(drafts->draft()->item, c.item);
        EXPECT_NE(drafts->draft()->id, last);
        last = drafts->draft()->id;
    }
    EXPECT_EQ(changed.count(), 3);
    share(request);
    EXPECT_NE(drafts->draft()->id, last) << "the same item again is a new draft";

    drafts->setDraft(drafts->draft());
    EXPECT_EQ(changed.count(), 4) << "an unchanged draft says nothing";
    drafts.reset();
    share(request);
}

} // namespace
} // namespace mirelto
