// The API client store's model: lookups, collections, requests, the draft
// and the selection, the settings, and opening a captured request.

#include "api/ApiStoreSupport.h"

#include "platform/Defaults.h"
#include "store/EventRecords.h"
#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Exercises the client's in-memory model, mostly by writing a workspace, loading it with
// readyClient(), calling one operation and comparing collections, draft and selection. Saved
// requests live in collections and count towards a pending save, while the draft stands apart and
// is not written until it is filed into a collection. Settings take another route, through the
// defaults store and on to the delegate used by running requests. The last test turns a captured
// network entry into a draft.
QStringList names(const ApiCollection& c)
{
    QStringList out;
    for (const ApiRequest& r : c.requests)
        out << r.name;
    return out;
}

QStringList ids(const ApiCollection& c)
{
    QStringList out;
    for (const ApiRequest& r : c.requests)
        out << r.id;
    return out;
}

ApiResponse responseWith(int status)
{
    ApiResponse r;
    r.status = status;
    return r;
}

} // namespace

// Loading selects the first request of the first collection or nothing; an empty first collection
// does not pass the choice on to the next. The workspace is written before the client is made,
// since the client reads it while loading.
TEST(ApiClientStore, SelectionAfterLoad)
{
    const ApiRequest r1 = namedRequest("r1"), r2 = namedRequest("r2"), r3 = namedRequest("r3");
    struct Case {
        const char* name;
        std::vector<ApiCollection> collections;
        std::optional<QString> selected;
    };
    const std::vector<Case> cases = {
        {"first request of the first collection", {collectionOf("A", {r1, r2}), collectionOf("B", {r3})}, r1.id},
        {"later collections are not looked at", {collectionOf("A", {}), collectionOf("B", {r3})}, std::nullopt},
        {"no collections", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeWorkspace({c.collections, {}, std::nullopt});
        auto client = readyClient();
        EXPECT_EQ(client->selected(), c.selected);
        EXPECT_EQ(client->collections(), c.collections);
        // Choosing the initial selection must not count as a change, or each start would rewrite
        // the files.
        EXPECT_FALSE(client->savePending()) << "loading wrote the files";
    }
}

TEST(ApiClientStore, NewRequestsAndCollections)
{
    auto client = readyClient();

    // Nothing selected and no collection: "My requests" is made for it.
    client->newRequest();
    ASSERT_EQ(client->collections().size(), 1u);
    // A copy, not a reference, because the calls below add collections and requests while the test
    // still needs these values.
    const ApiCollection mine = client->collections().front();
    EXPECT_EQ(mine.name, "My requests");
    EXPECT_TRUE(mine.open);
    ASSERT_EQ(mine.requests.size(), 1u);
    EXPECT_EQ(mine.requests[0].method, "GET");
    EXPECT_TRUE(mine.requests[0].name.isEmpty());
    EXPECT_TRUE(mine.requests[0].url.isEmpty());
    EXPECT_EQ(client->selected(), mine.requests[0].id);

    client->newCollection();
    client->newCollection();
    // An explicitly passed empty name is kept; "New collection" applies only when the argument is
    // left out. Equal names are allowed, as collections are told apart by id.
    client->newCollection(QString());
    ASSERT_EQ(client->collections().size(), 4u);
    EXPECT_EQ(client->collections()[1].name, "New collection");
    EXPECT_EQ(client->collections()[2].name, "New collection");
    EXPECT_EQ(client->collections()[3].name, "");
    EXPECT_EQ(client->selected(), mine.requests[0].id) << "a new collection selects nothing";

    // With a request of the second collection selected, the new one goes there.
    const QString second = client->collections()[1].id;
    client->newRequest(second);
    EXPECT_EQ(client->collectionID(*client->selected()), second);
    // The previous call selected its new request in the second collection, so this one, given no
    // id, follows the selection there and makes two.
    client->newRequest();
    EXPECT_EQ(client->collections()[1].requests.size(), 2u);

    // With the draft selected, the first collection takes it.
    client->openDraft(namedRequest("draft"));
    // The draft belongs to no collection, so the selection gives no target and the first
    // collection is used, now holding two requests.
    client->newRequest();
    EXPECT_EQ(client->collections()[0].requests.size(), 2u);
    EXPECT_TRUE(client->draft().has_value()) << "the draft stays";

    // A closed collection opens for its new request; an unknown one takes none.
    client->toggleCollection(second);
    EXPECT_FALSE(client->collections()[1].open);
    client->newRequest(second);
    EXPECT_TRUE(client->collections()[1].open);
    // A snapshot by value: the four calls below with an unknown id must leave the whole list equal
    // to it.
    const auto before = client->collections();
    client->newRequest(QStringLiteral("no such collection"));
    client->renameCollection(QStringLiteral("no such collection"), "x");
    client->toggleCollection(QStringLiteral("no such collection"));
    client->deleteCollection(QStringLiteral("no such collection"));
    EXPECT_EQ(client->collections(), before);

    // The name is stored as given, without trimming.
    client->renameCollection(second, QStringLiteral("  Spaced  "));
    EXPECT_EQ(client->collections()[1].name, "  Spaced  ");
}

// A copy gets a new id, goes directly behind its source and becomes the selection. The draft has
// no place in a collection, so its copy is added at the end of the first one.
TEST(ApiClientStore, DuplicateLandsAfterItsSource)
{
    ApiRequest first = namedRequest("First"), login = namedRequest("Login"), last = namedRequest("Last");
    // Has no name, so the copy's name is built from the URL without scheme and query:
    // "api.example.test/v1/users" plus " copy".
    ApiRequest unnamed = ApiRequest::make(QString(), "GET", "https://api.example.test/v1/users?page=2");
    writeWorkspace({{collectionOf("A", {first, login, last}), collectionOf("B", {unnamed})}, {}, std::nullopt});
    auto client = readyClient();

    client->duplicate(login.id);
    const ApiCollection& a = client->collections()[0];
    EXPECT_EQ(names(a), QStringList({"First", "Login", "Login copy", "Last"}));
    EXPECT_EQ(client->selected(), a.requests[2].id);
    EXPECT_NE(a.requests[2].id, login.id);

    client->duplicate(unnamed.id);
    EXPECT_EQ(names(client->collections()[1]), QStringList({"", "api.example.test/v1/users copy"}));

    ApiRequest draft = namedRequest("Draft");
    client->openDraft(draft);
    client->duplicate(draft.id);
    EXPECT_EQ(client->collections()[0].requests.back().name, "Draft copy");
    EXPECT_EQ(client->draft(), draft) << "a duplicated draft stays the draft";
    EXPECT_EQ(client->selected(), client->collections()[0].requests.back().id);

    const auto before = client->collections();
    client->duplicate(QStringLiteral("no such request"));
    EXPECT_EQ(client->collections(), before);
}

// Covers where the selection goes when a request or a collection is deleted. Each case loads A
// with r1 and r2 and B with r3, sets up draft and selection, runs one action, then checks the
// selection and the ids that remain.
TEST(ApiClientStore, SelectionAfterDeletes)
{
    const ApiRequest r1 = namedRequest("r1"), r2 = namedRequest("r2"), r3 = namedRequest("r3");
    struct Case {
        const char* name;
        std::optional<ApiRequest> draft;
        QString select; // the request selected before
        std::function<void(ApiClient&)> act;
        std::optional<QString> selected;
        QStringList left; // ids of the saved requests afterwards
    };
    // Gives the draft the same id as the saved r2, to show which of the two a removal by id takes.
    ApiRequest twin = namedRequest("twin of r2");
    twin.id = r2.id;
    // The two kinds of deletion fall back differently. Removing the selected request goes to the
    // first request of the first collection even when there is a draft; removing the selected
    // request's collection prefers the draft and goes to the first request only without one. If
    // the selection itself survives, it stays. In the twin case the draft is removed and r2 stays
    // saved, yet the selection still moves to r1.
    const std::vector<Case> cases = {
        {"the selected saved request goes: the first of the first, not the draft", namedRequest("d"), r2.id,
         [&](ApiClient& c) { c.remove(r2.id); }, r1.id, {r1.id, r3.id}},
        {"the draft's id leaves a saved request with that id", twin, r2.id, [&](ApiClient& c) { c.remove(r2.id); },
         r1.id, {r1.id, r2.id, r3.id}},
        {"another request goes: the selection stays", std::nullopt, r3.id, [&](ApiClient& c) { c.remove(r1.id); },
         r3.id, {r2.id, r3.id}},
        {"the collection of the selection goes: the draft", namedRequest("d"), r3.id,
         [](ApiClient& c) { c.deleteCollection(c.collections()[1].id); }, std::nullopt /* the draft, below */,
         {r1.id, r2.id}},
        {"the collection of the selection goes, no draft: the first of the new first", std::nullopt, r1.id,
         [](ApiClient& c) { c.deleteCollection(c.collections()[0].id); }, r3.id, {r3.id}},
        {"another collection goes: the selection stays", std::nullopt, r1.id,
         [](ApiClient& c) { c.deleteCollection(c.collections()[1].id); }, r1.id, {r1.id, r2.id}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeWorkspace({{collectionOf("A", {r1, r2}), collectionOf("B", {r3})}, {}, std::nullopt});
        auto client = readyClient();
        if (c.draft)
            client->openDraft(*c.draft);
        // Must come after openDraft(), which selects the draft and would otherwise override the
        // case's choice.
        client->setSelected(c.select);
        client->setResponse(r2.id, responseWith(201));
        c.act(*client);
        // An empty expectation in the table stands for the draft's id, so it is filled in here
        // from the client. With neither, nothing is expected to be selected.
        const std::optional<QString> expected = c.selected ? c.selected : client->draft() ? client->draft()->id : c.selected;
        EXPECT_EQ(client->selected(), expected);
        // The ids of the remaining collections are joined in order, so the comparison also catches
        // a request that changed its place.
        QStringList left;
        for (const ApiCollection& col : client->collections())
            left << ids(col);
        EXPECT_EQ(left, c.left);
    }

    // Deleting drops the response kept under the id.
    writeWorkspace({{collectionOf("A", {r1, r2})}, {}, std::nullopt});
    auto client = readyClient();
    client->setResponse(r2.id, responseWith(200));
    client->remove(r2.id);
    // A null pointer means that no response is kept for the id.
    EXPECT_EQ(client->response(r2.id), nullptr);
}

// Moving and saving both file a request at the end of the target collection under its old id. The
// steps build on each other: A starts as r1, r2 and B as r3, and later checks rely on the earlier
// moves.
TEST(ApiClientStore, MoveAndSaveTheDraft)
{
    const ApiRequest r1 = namedRequest("r1"), r2 = namedRequest("r2"), r3 = namedRequest("r3");
    writeWorkspace({{collectionOf("A", {r1, r2}), collectionOf("B", {r3})}, {}, std::nullopt});
    auto client = readyClient();
    const QString a = client->collections()[0].id, b = client->collections()[1].id;

    // Removed and appended again, so r1, r2 becomes r2, r1, with r1 still selected.
    client->move(r1.id, a);
    EXPECT_EQ(ids(client->collections()[0]), QStringList({r2.id, r1.id})) << "its own collection: to the end";
    EXPECT_EQ(client->selected(), r1.id);

    // B is toggled just before the move; whatever that leaves, receiving a request must end with
    // the collection open.
    client->toggleCollection(b);
    client->move(r1.id, b);
    EXPECT_EQ(ids(client->collections()[0]), QStringList({r2.id}));
    EXPECT_EQ(ids(client->collections()[1]), QStringList({r3.id, r1.id}));
    EXPECT_TRUE(client->collections()[1].open);

    const ApiRequest d = namedRequest("d");
    client->openDraft(d);
    // A move finds the draft by its id as well, so this files it just as saving would.
    client->move(d.id, a);
    EXPECT_FALSE(client->draft()) << "a moved draft is filed";
    EXPECT_EQ(client->collections()[0].requests.back(), d);

    // To an unknown collection nothing changes, the draft included.
    const ApiRequest e = namedRequest("e");
    client->openDraft(e);
    const auto before = client->collections();
    // The target must be checked before the draft is let go, otherwise an unknown collection id
    // would lose the request.
    client->move(e.id, QStringLiteral("nowhere"));
    client->saveDraft(QStringLiteral("nowhere"));
    EXPECT_EQ(client->collections(), before);
    EXPECT_EQ(client->draft(), e);

    client->saveDraft(b);
    EXPECT_FALSE(client->draft());
    EXPECT_EQ(client->collections()[1].requests.back(), e) << "saved unchanged, same id";
    EXPECT_EQ(client->selected(), e.id);

    client->saveDraft(); // no draft: nothing
    EXPECT_EQ(client->collections()[1].requests.back(), e);
}

// Saving with no collection to put the draft in creates "My requests", the same one newRequest()
// makes, and files the draft there unchanged.
TEST(ApiClientStore, SavingTheDraftWithoutCollectionsMakesOne)
{
    auto client = readyClient();
    const ApiRequest d = namedRequest("d");
    client->openDraft(d);
    client->saveDraft();
    ASSERT_EQ(client->collections().size(), 1u);
    EXPECT_EQ(client->collections()[0].name, "My requests");
    EXPECT_EQ(client->collections()[0].requests, std::vector<ApiRequest>({d}));
}

TEST(ApiClientStore, OpeningDraftsCountsAndDropsTheOldResponse)
{
    auto client = readyClient();
    // Attached before the first draft opens, so the signal count can be compared with the counter
    // itself: two opens, two signals.
    QSignalSpy ticks(client.get(), &ApiClient::openTickChanged);
    const ApiRequest first = namedRequest("first"), second = namedRequest("second");
    // Stored before this request has ever been the draft. Opening it must drop the response of the
    // draft it replaces, not the one under its own id.
    client->setResponse(second.id, responseWith(204));
    client->openDraft(first);
    client->setResponse(first.id, responseWith(200));
    client->openDraft(second);
    EXPECT_EQ(client->openTick(), 2);
    EXPECT_EQ(ticks.count(), 2);
    EXPECT_EQ(client->response(first.id), nullptr);
    ASSERT_NE(client->response(second.id), nullptr) << "the new draft's own response stays";
    EXPECT_EQ(client->response(second.id)->status, 204);
    EXPECT_EQ(client->draft(), second);
    EXPECT_EQ(client->selected(), second.id);
    EXPECT_TRUE(client->isDraft(second.id));
    EXPECT_FALSE(client->isDraft(first.id));
    EXPECT_FALSE(client->savePending()) << "the draft is never written";
}

// An update finds its request by id. An equal value must cause neither a signal nor a pending
// save, so that callers may send updates without comparing first.
TEST(ApiClientStore, UpdateReplacesInPlaceAndAnEqualOneIsSilent)
{
    const ApiRequest r1 = namedRequest("r1"), r2 = namedRequest("r2");
    writeWorkspace({{collectionOf("A", {r1, r2})}, {}, std::nullopt});
    auto client = readyClient();
    QSignalSpy changed(client.get(), &ApiClient::collectionsChanged);

    client->update(r1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(client->savePending());

    // Copying r1 keeps its id, which is what lets the update find the saved request; only the URL
    // differs.
    ApiRequest edited = r1;
    edited.url = QStringLiteral("https://example.test/edited");
    client->update(edited);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(client->savePending());
    EXPECT_EQ(client->collections()[0].requests, std::vector<ApiRequest>({edited, r2}));

    // The draft takes updates of its id and is never saved.
    changed.clear();
    ApiRequest draft = namedRequest("d");
    client->openDraft(draft);
    // Created after openDraft(), so that opening the draft is not counted. The first update
    // signals once, and the repeated equal one leaves the count at 1.
    QSignalSpy draftChanged(client.get(), &ApiClient::draftChanged);
    draft.method = QStringLiteral("POST");
    client->update(draft);
    EXPECT_EQ(client->draft(), draft);
    EXPECT_EQ(draftChanged.count(), 1);
    client->update(draft);
    EXPECT_EQ(draftChanged.count(), 1);
    // An id found neither in a collection nor as the draft is ignored, not added.
    client->update(namedRequest("unknown"));
    EXPECT_EQ(changed.count(), 0);
}

// Variables are layered: the request's collection first, then the active environment over it. A
// draft has no collection, so it sees the environment alone.
TEST(ApiClientStore, VariablesOfARequest)
{
    ApiRequest inA = namedRequest("in A");
    ApiCollection a = collectionOf("A", {inA});
    // The blank key and the disabled pair must not appear in the result, and of two pairs with the
    // same key the later one wins, so "dup" gives "second".
    a.variables = {ApiPair::make("base", "collection"), ApiPair::make("only", "collection"),
                   ApiPair::make("", "blank key"), ApiPair::make("off", "x", false),
                   ApiPair::make("dup", "first"), ApiPair::make("dup", "second")};
    ApiEnvironment on = ApiEnvironment::make("on");
    on.variables = {ApiPair::make("base", "environment"), ApiPair::make("envOnly", "e")};
    // The environment itself can be active; it is its one variable that is switched off. A
    // disabled pair must not hide the collection's value, so "base" stays "collection".
    ApiEnvironment disabled = ApiEnvironment::make("disabled");
    disabled.variables = {ApiPair::make("base", "environment", false)};

    struct Case {
        const char* name;
        std::optional<QString> active;
        bool draft;
        QHash<QString, QString> values;
    };
    const std::vector<Case> cases = {
        {"the environment wins", on.id, false,
         {{"base", "environment"}, {"only", "collection"}, {"dup", "second"}, {"envOnly", "e"}}},
        {"a disabled environment value leaves the collection's", disabled.id, false,
         {{"base", "collection"}, {"only", "collection"}, {"dup", "second"}}},
        {"an active id that names nothing", QStringLiteral("gone"), false,
         {{"base", "collection"}, {"only", "collection"}, {"dup", "second"}}},
        {"the draft has only the environment", on.id, true, {{"base", "environment"}, {"envOnly", "e"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collections, environments and the id of the active environment, in this order. The id
        // may name nothing, as in the "gone" case.
        writeWorkspace({{a}, {on, disabled}, c.active});
        auto client = readyClient();
        QString id = inA.id;
        if (c.draft) {
            ApiRequest d = namedRequest("d");
            client->openDraft(d);
            id = d.id;
        }
        EXPECT_EQ(client->variables(id).values, c.values);
        const ApiEnvironment* env = client->environment();
        // environment() returns null for an active id without a matching environment, which is
        // compared here as an empty id.
        EXPECT_EQ(env ? env->id : QString(), c.active == on.id || c.active == disabled.id ? *c.active : QString());
    }
    writeWorkspace({{a}, {on}, on.id});
    auto client = readyClient();
    // Asked without a request, the lookup leaves out the collection's values: "only" and "dup" are
    // missing.
    EXPECT_EQ(client->environmentVariables().values, (QHash<QString, QString> {{"base", "environment"}, {"envOnly", "e"}}));
}

// Covers reading the settings when a client starts and writing them through its setters. A value
// of another type counts as missing: the text "5" does not become 5, and the number 0 does not
// turn redirects off.
TEST(ApiClientStore, SettingsComeFromTheDefaultsStore)
{
    Defaults& d = Defaults::standard();
    struct Case {
        const char* name;
        std::function<void()> store;
        double timeout;
        bool redirects;
        bool ssl;
    };
    const std::vector<Case> cases = {
        {"missing", [&] {}, 30.0, true, true},
        {"stored", [&] {
             d.setNumber("api.timeout", 7.5);
             d.setBool("api.redirects", false);
             d.setBool("api.ssl", false);
         },
         7.5, false, false},
        {"of other types", [&] {
             d.setString("api.timeout", "5");
             d.setNumber("api.redirects", 0);
             d.setString("api.ssl", "false");
         },
         30.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults store outlives the cases, so the keys are cleared first; otherwise
        // "missing" could see values stored earlier.
        for (const char* key : {"api.timeout", "api.redirects", "api.ssl"})
            d.remove(key);
        // Has to run before the client is made, since the client reads its settings on creation.
        c.store();
        auto client = readyClient();
        EXPECT_EQ(client->timeout(), c.timeout);
        EXPECT_EQ(client->followRedirects(), c.redirects);
        EXPECT_EQ(client->verifySSL(), c.ssl);
        // The delegate has its own atomic copies of the two switches, which must agree with the
        // client's after loading and after a setter.
        EXPECT_EQ(client->delegate().followRedirects.load(), c.redirects);
        EXPECT_EQ(client->delegate().verifySSL.load(), c.ssl);
    }

    auto client = readyClient();
    client->setTimeout(12);
    client->setVerifySSL(false);
    EXPECT_EQ(d.number("api.timeout"), 12.0);
    EXPECT_EQ(d.boolean("api.ssl"), false);
    EXPECT_FALSE(client->delegate().verifySSL.load());
    EXPECT_FALSE(client->savePending()) << "settings are not in the files";
}

// Uses one client for both fetches, so the changed switch has to act on a session that has already
// run a request, not just on a newly made client.
TEST(ApiClientStore, TurningRedirectsOffReachesTheRunningSession)
{
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.route("/hop", ServerReply::redirect(302, "/end"));
    server.route("/end", ServerReply::text(200, "end"));
    auto client = readyClient();
    // Requests /hop and returns the final status: 200 when the redirect to /end is followed, 302
    // when it is not. The result arrives through a callback, so the lambda runs the event loop for
    // up to 20 seconds; without a result the wait fails the test.
    const auto fetch = [&] {
        std::optional<HTTPResult> result;
        HTTPEngineRequest r;
        r.url = server.url("/hop");
        client->startTask(r, [&](const HTTPResult& got) { result = got; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(HTTPResult {}).status;
    };
    EXPECT_EQ(fetch(), 200);
    client->setFollowRedirects(false);
    EXPECT_EQ(Defaults::standard().boolean("api.redirects"), false);
    EXPECT_EQ(fetch(), 302);
}

// A captured entry opens as an unnamed, selected draft. The table varies headers and body to show
// which headers are carried over and how the body kind is chosen.
TEST(ApiClientStore, OpeningACapturedRequest)
{
    // The expected layout of re-indented JSON: two spaces, a blank before the colon, and keys
    // sorted, so the captured b, a comes out as a, b.
    const QString pretty = QStringLiteral("{\n  \"a\" : 1,\n  \"b\" : 2\n}");
    struct Case {
        const char* name;
        HeaderMap headers;
        QString body;
        ApiBodyKind kind;
        QString expectedBody;
        QStringList headerNames;
    };
    // Headers tied to the connection or to the body's length (Host, Content-Length, the ":" pseudo
    // header, Connection, Accept-Encoding, Transfer-Encoding) are dropped whatever their case; the
    // rest keep order and spelling. A body that parses as an array is JSON even under text/plain,
    // while markup needs an XML type, matched without regard to case. A JSON type holds even when
    // the body does not parse, but the text is then left alone.
    const std::vector<Case> cases = {
        {"json by type, re-indented and sorted",
         {{"Host", "x"}, {"Content-Length", "9"}, {":authority", "x"}, {"Accept", "*/*"}, {"X-Trace", "1"},
          {"content-type", "application/json; charset=utf-8"}, {"Connection", "keep-alive"},
          {"accept-encoding", "gzip"}, {"Transfer-Encoding", "chunked"}},
         "{\"b\":2,\"a\":1}", ApiBodyKind::json, pretty, {"Accept", "X-Trace", "content-type"}},
        {"markup without a type is text", {}, "<a>1</a>", ApiBodyKind::text, "<a>1</a>", {}},
        {"markup with an xml type", {{"Content-Type", "text/XML"}}, "<a>1</a>", ApiBodyKind::xml, "<a>1</a>",
         {"Content-Type"}},
        {"an array is json whatever the type", {{"Content-Type", "text/plain"}}, "  [1, 2]\n", ApiBodyKind::json,
         "[\n  1,\n  2\n]", {"Content-Type"}},
        {"json that does not parse stays as captured", {{"Content-Type", "application/json"}}, "{nope",
         ApiBodyKind::json, "{nope", {"Content-Type"}},
        {"no body", {{"Accept", "*/*"}}, "", ApiBodyKind::none, "", {"Accept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so that the open counter checked at the end is exactly 1.
        auto client = readyClient();
        NetEntry entry;
        entry.method = QStringLiteral("post");
        entry.url = QStringLiteral("https://api.example.test/v1/items?limit=5&q=a%20b");
        entry.requestHeaders = c.headers;
        entry.requestBody = c.body;
        client->open(entry);
        ASSERT_TRUE(client->draft());
        const ApiRequest& d = *client->draft();
        EXPECT_EQ(d.method, "POST");
        // The URL stays as captured, with "%20" still encoded, while its query is also split into
        // the two params "limit" and "q".
        EXPECT_EQ(d.url, entry.url);
        EXPECT_TRUE(d.name.isEmpty());
        ASSERT_EQ(d.params.size(), 2u);
        EXPECT_EQ(d.params[0].key, "limit");
        QStringList headerNames;
        for (const ApiPair& h : d.headers) {
            headerNames << h.key;
            // Looked up under the draft's own spelling of the name, so a value attached to the
            // wrong header would show.
            EXPECT_EQ(h.value, c.headers.at(h.key));
            EXPECT_TRUE(h.enabled);
        }
        EXPECT_EQ(headerNames, c.headerNames);
        EXPECT_EQ(d.bodyKind, c.kind);
        EXPECT_EQ(d.body, c.expectedBody);
        EXPECT_EQ(client->selected(), d.id);
        EXPECT_EQ(client->openTick(), 1);
    }
}
