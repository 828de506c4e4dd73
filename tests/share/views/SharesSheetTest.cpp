// The shares sheet and the shares button offscreen over an account on the
// scripted service; the shares it opens are made by the Python share peer.

#include "account/Account.h"
#include "share/ShareCrypto.h"
#include "share/ShareLists.h"
#include "share/views/ShareRowDelegate.h"
#include "share/views/SharesSheet.h"
#include "api/ApiClient.h"
#include "share/views/ApiSharesButton.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "account/views/AccountViewTest.h"
#include "support/AccountService.h"
#include "support/AwaitTask.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/SharePeer.h"
#include "support/StorePeer.h"
#include "support/TestSupport.h"
#include "ui/views/GlassField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The tests script the service's answers on the fake, sign in, show the sheet, then click and type
// as a user would and check the widgets, the store and the requests the fake recorded. Signing in
// has to come first for received shares: it uploads this computer's encryption key, which the
// fixture reads back from the recorded requests so that the peer can encrypt a share to it.
// Answers arrive through the event loop, so the tests wait for a condition before they look at a
// result. The sheet works on the fixture's store and account by reference, which fixes the order
// in which they are taken down.
const QString shareId = QStringLiteral("AbCdEfGhIjKlMnOpQrStUv");

// Builds one received entry as the service lists it. Times are in milliseconds since 1970, so
// 1766000000000 falls in December 2025, the year the detail text is matched against, and the
// expiry is 600000000 ms later, just under seven days. Opened and used up are independent: an
// entry can be used up and still count as unread.
JSONValue inboxRecord(const QString& id, const QString& kind, std::optional<double> opened = std::nullopt,
                      bool usedUp = false)
{
    JSONValue r = JSONValue::object({{"id", id},
                                     {"kind", kind},
                                     {"from", JSONValue::object({{"email", "ann@example.com"}})},
                                     {"createdAt", 1766000000000.0},
                                     {"expiresAt", 1766600000000.0},
                                     {"usedUp", usedUp}});
    // An unopened entry has no openedAt key at all, and that absence is what makes it unread.
    if (opened)
        r.insert("openedAt", *opened);
    return r;
}

// Adds a store, an optional connected app and the sheet to the account and fake service of the
// base fixture. The sheet is made by show() and not in SetUp, so a test can script the lists and
// sign in before it exists.
class SharesSheetTest : public AccountViewTest {
public:
    void SetUp() override
    {
        // The base comes first. The locale is fixed because the rows spell out dates, and saved
        // rules are removed before the store is composed so that rules left by an earlier test
        // cannot be counted among this test's.
        AccountViewTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Defaults::standard().remove("mirelto.rules");
        store = composeStore(port);
    }
    void TearDown() override
    {
        // The sheet goes first because it holds references to the account and the store; the peer
        // goes before the store it is connected to. The base, which owns the fake, is taken down
        // last.
        sheet.reset();
        fake.release();
        account.reset();
        peer.reset();
        store.reset();
        QLocale::setDefault(QLocale::c());
        AccountViewTest::TearDown();
    }

    // This computer's encryption key as the service holds it.
    QString ownKey() const
    {
        // Takes the first key upload among the recorded requests. Before signIn() there is none
        // and the result is empty, so a share made with it would have no usable recipient.
        for (const ServerRequest& r : fake.requests())
            if (r.method == "PUT" && r.path() == "/v1/account/me/keys")
                return ServiceFake::body(r).value(u"encKey").toString();
        return {};
    }

    void show()
    {
        // Any earlier sheet is replaced. Waiting until the window is exposed matters because later
        // checks use row rectangles and visibility. A failed ASSERT in a helper leaves only the
        // helper, and the test itself runs on.
        sheet = std::make_unique<SharesSheet>(*store, *account);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }

    // Presses a row's button where it is drawn.
    void press(QListView* list, int row, ShareRowDelegate::Button which)
    {
        // The buttons are painted by the delegate and are not widgets, so the click needs
        // coordinates. Scrolling comes first, since a row outside the viewport has no rectangle
        // that can be clicked.
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        const QRect r = sheet->rowDelegate()->buttonRect(list->visualRect(index), index, which);
        // The delegate answers with an empty rectangle when a row lacks the button, and clicking
        // its centre would hit some unrelated point.
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Opens a share the peer made, from the received list, and waits for the preview.
    void openReceived(const ShareItem& item, const QString& id = shareId)
    {
        // The payload is encrypted to this computer's own key, so open() gets no link key. Call it
        // after signIn() and show(): it needs both the uploaded key and a sheet.
        const SharePeer::Made made = SharePeer::share(item.payload(), shareKindRaw(item.kind()), {ownKey()});
        fake.setShare(id, made.share);
        sheet->open(id, std::nullopt);
        // This relies on open() marking the sheet as working before it returns; otherwise the wait
        // would end at once and the page would be checked too early.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->working(); }, 30000));
        ASSERT_EQ(sheet->currentPage(), sheet->previewPage()) << sheet->error().toStdString();
    }

    // Chosen before SetUp runs, so the store and a peer that connects to it use the same port.
    quint16 port = freePort();
    std::unique_ptr<AppStore> store;
    std::unique_ptr<StorePeer> peer;
    std::unique_ptr<SharesSheet> sheet;
};

} // namespace

TEST_F(SharesSheetTest, ListsShowTheRowsTheirStatesAndTheirButtons)
{
    // The sent entries cover a share both revoked and expired, one past its date without the
    // expired flag, and one with only an id. The received ones are unread, opened, used up with an
    // unknown kind, and one without an id.
    fake.setShareLists(
        JSONValue::array({
            JSONValue::object({{"id", "s1"}, {"kind", "rules"}, {"mode", "link"}, {"views", 2}, {"revoked", true},
                               {"expired", true}, {"expiresAt", 1766600000000.0}}),
            JSONValue::object({{"id", "s2"}, {"kind", "api.request"}, {"mode", "people"}, {"views", 2}, {"maxViews", 5},
                               {"expiresAt", 1000.0},
                               {"recipients", JSONValue::array({JSONValue::object({{"email", "bob@x.test"},
                                                                                   {"openedAt", 5000.0}}),
                                                                JSONValue::object({{"email", "cy@x.test"}})})}}),
            JSONValue::object({{"id", "s3"}}),
        }),
        JSONValue::array({inboxRecord("r1", "api.collection"), inboxRecord("r2", "api.environment", 1766000000000.0),
                          inboxRecord("r3", "future.kind", std::nullopt, true), JSONValue::object({{"kind", "x"}})}));
    signIn();
    show();
    // The sign-in's refresh loaded the lists, and the sheet loads them again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("GET", "/v1/account/shares/inbox") == 2; }, 30000));
    // Four received records were sent and three are expected: the one without an id is dropped and
    // does not spoil the rest of the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->inbox().size() == 3 && account->sent().size() == 3; }, 30000));
    EXPECT_EQ(sheet->size(), QSize(620, 520));
    EXPECT_EQ(sheet->currentPage(), sheet->listsPage());
    // The count is of all entries, not the unread ones: r2 is opened and r3 used up, yet both are
    // in the 3. The Sent tab carries no count.
    EXPECT_EQ(sheet->tabs()->button(0)->text(), u"Received 3");
    EXPECT_EQ(sheet->tabs()->button(1)->text(), u"Sent");

    ShareListModel* received = sheet->receivedModel();
    auto text = [](ShareListModel* m, int row, int role = Qt::DisplayRole) {
        return m->data(m->index(row), role).toString();
    };
    EXPECT_EQ(text(received, 0), u"API collection from ann@example.com");
    EXPECT_EQ(text(received, 0, ShareListModel::SymbolRole), u"folder");
    // r1 has no openedAt and r2 has one, which is the only difference that matters here.
    EXPECT_TRUE(received->data(received->index(0), ShareListModel::UnreadRole).toBool());
    EXPECT_FALSE(received->data(received->index(1), ShareListModel::UnreadRole).toBool());
    // The date in the system locale's words, then the relative expiry.
    EXPECT_TRUE(QRegularExpression("^\\S.*2025.* · expires \\S")
                    .match(text(received, 0, ShareListModel::DetailRole))
                    .hasMatch())
        << text(received, 0, ShareListModel::DetailRole).toStdString();
    // A kind this build does not know keeps its raw text.
    EXPECT_EQ(text(received, 2), u"future.kind from ann@example.com");
    EXPECT_EQ(text(received, 2, ShareListModel::SymbolRole), u"doc");
    screenshot(*sheet, "shares-received");

    // A used-up entry's "Open" does nothing.
    const size_t before = fake.requests().size();
    // The used-up row still has a rectangle for "Open", or press() would fail; the button is drawn
    // but disabled, so the click has to be swallowed.
    EXPECT_FALSE(sheet->rowDelegate()->enabled(received->index(2), ShareRowDelegate::Button::open));
    press(sheet->receivedList(), 2, ShareRowDelegate::Button::open);
    // A request that must not happen cannot be waited for, so the loop runs briefly to let a
    // wrongly sent one reach the fake.
    QTest::qWait(50);
    EXPECT_EQ(fake.requests().size(), before);
    // Dismiss goes to the service and reloads.
    press(sheet->receivedList(), 1, ShareRowDelegate::Button::dismiss);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("POST", "/v1/account/shares/r2/dismiss") == 1; }, 30000));

    sheet->tabs()->setSelection(1);
    EXPECT_FALSE(sheet->receivedList()->isVisible());
    ASSERT_TRUE(sheet->sentList()->isVisible());
    ShareListModel* sent = sheet->sentModel();
    EXPECT_EQ(text(sent, 0), u"Mocks and rules");
    // s1 is flagged both revoked and expired, and revoked wins in the text. It has no maxViews, so
    // the count stands alone as "2"; s2 with a maximum of 5 reads "2/5".
    EXPECT_EQ(text(sent, 0, ShareListModel::DetailRole), u"Opened 2 · revoked");
    EXPECT_EQ(text(sent, 0, ShareListModel::SymbolRole), u"link");
    EXPECT_TRUE(sent->data(sent->index(0), ShareListModel::DimmedRole).toBool());
    // Here the empty rectangle is the expected answer: a share already revoked offers no revoke
    // button.
    EXPECT_TRUE(sheet->rowDelegate()
                    ->buttonRect(sheet->sentList()->visualRect(sent->index(0)), sent->index(0),
                                 ShareRowDelegate::Button::revoke)
                    .isEmpty());
    // The tick follows each recipient's own openedAt: bob has one, cy has none.
    EXPECT_EQ(text(sent, 1), u"Request → bob@x.test ✓, cy@x.test");
    EXPECT_EQ(text(sent, 1, ShareListModel::SymbolRole), u"person.2");
    // Past its expiry but not flagged: still "expires", still revocable.
    EXPECT_TRUE(text(sent, 1, ShareListModel::DetailRole).startsWith(u"Opened 2/5 · expires "));
    // An expiresAt of 1000 is one second into 1970, so the relative time lies in the past. Only
    // the service's flag dims a row, not this computer's clock.
    EXPECT_TRUE(text(sent, 1, ShareListModel::DetailRole).endsWith(u" ago"));
    EXPECT_FALSE(sent->data(sent->index(1), ShareListModel::DimmedRole).toBool());
    screenshot(*sheet, "shares-sent");
    press(sheet->sentList(), 1, ShareRowDelegate::Button::revoke);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("DELETE", "/v1/account/shares/s2") == 1; }, 30000));
    // A record with nothing but its id.
    EXPECT_EQ(text(sent, 2, ShareListModel::DetailRole).left(10), u"Opened 0 ·");

    // Empty lists: the texts, and no count.
    fake.setShareLists(JSONValue::array(), JSONValue::array());
    // The load is awaited to its end, so the models and texts can be checked directly afterwards.
    // The Sent tab is still selected from above.
    awaitTask(account->loadShares());
    EXPECT_TRUE(sheet->emptyText()->isVisible());
    EXPECT_TRUE(sheet->emptyText()->text().startsWith(u"Use “Share securely…”"));
    // One label serves both tabs, so switching has to change its text as well.
    sheet->tabs()->setSelection(0);
    EXPECT_EQ(sheet->tabs()->button(0)->text(), u"Received");
    EXPECT_TRUE(sheet->emptyText()->text().startsWith(u"Nothing yet."));
}

// Guards the cost of a long inbox: the rows have to stay data in a model, painted on demand,
// whatever their number.
TEST_F(SharesSheetTest, TenThousandEntriesAreRowsOfOneListNotWidgets)
{
    JSONArray many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(inboxRecord(QStringLiteral("r%1").arg(i), i % 2 ? "api.request" : "rules"));
    fake.setShareLists(JSONValue::array(), JSONValue(std::move(many)));
    signIn();
    show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->inbox().size() == 10000; }, 30000));
    EXPECT_EQ(sheet->tabs()->button(0)->text(), u"Received 10000");
    EXPECT_EQ(sheet->receivedList()->model()->rowCount(), 10000);
    // The few child widgets allowed are the view's own, such as its viewport and scroll bars. One
    // widget per row would give thousands.
    EXPECT_LT(sheet->receivedList()->findChildren<QWidget*>().size(), 20);
    sheet->receivedList()->scrollToBottom();
    // The picture is not compared; grabbing makes the delegate paint the last rows after the jump
    // to the end.
    sheet->grab();
}

// Follows one share from the peer through check, preview and import, then a second one that is
// turned down with Back. A thousand requests, each to its own host, push the preview past its
// limits.
TEST_F(SharesSheetTest, APeersShareIsVerifiedPreviewedAndImportedAsACollection)
{
    signIn();
    show();
    ApiCollection collection = ApiCollection::make("Shop API");
    for (int i = 0; i < 1000; ++i)
        collection.requests.push_back(
            ApiRequest::make(QStringLiteral("R%1").arg(i), "GET", QStringLiteral("https://h%1.example.test/a").arg(i)));
    openReceived(ShareItem(collection));

    EXPECT_TRUE(sheet->verifiedLabel()->isVisible());
    EXPECT_EQ(sheet->verifiedLabel()->text(), u"Signature verified");
    EXPECT_EQ(sheet->senderTitle()->text(), u"API collection · Shop API");
    EXPECT_EQ(sheet->senderLine()->text(), u"From Ann · ann@example.com (Ann's laptop)");
    // The fingerprint as the peer computes it from the sender's keys.
    const JSONValue keys = SharePeer::one(JSONValue::object(
        {{"op", "publicKeys"}, {"sign", SharePeer::b64(QByteArray(32, '\x11'))}, {"enc", SharePeer::b64(QByteArray(32, '\x22'))}}));
    // The expected value comes from the peer's own calculation, not from the app's code, so a
    // change on one side alone fails here. The two seeds above have to be the ones the peer signs
    // and encrypts with as sender.
    const JSONValue expected = SharePeer::one(JSONValue::object(
        {{"op", "fingerprint"}, {"encKey", keys.value(u"encKey")}, {"signKey", keys.value(u"signKey")}}));
    EXPECT_EQ(sheet->fingerprintLine()->text(),
              QStringLiteral("Sender key fingerprint: ") + expected.value(u"fingerprint").toString());
    EXPECT_TRUE(sheet->fingerprintLine()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Names and titles come from the sender. Plain text keeps markup in them from being rendered
    // as part of the preview.
    for (QLabel* label : {sheet->senderTitle(), sheet->senderLine(), sheet->fingerprintLine()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // 1,000 hosts wrap within three lines; 1,000 summary lines show 300.
    EXPECT_TRUE(sheet->hostsText()->toPlainText().startsWith(u"Requests go to: h0.example.test, h1.example.test"));
    // The height is measured in lines of the label's own font, with 4 pixels to spare, so the
    // limit holds whatever font is in use.
    EXPECT_LE(sheet->hostsText()->height(), 3 * sheet->hostsText()->fontMetrics().lineSpacing() + 4);
    EXPECT_EQ(sheet->summary()->lines().size(), 300);
    EXPECT_LE(sheet->summaryFrame()->height(), 200);
    EXPECT_TRUE(sheet->previewNote()->text().startsWith(u"Nothing is sent until you press Send yourself."));
    screenshot(*sheet, "shares-preview");

    // Counted beforehand because the store need not start out empty; only the difference shows
    // what the import did.
    const size_t collections = store->api()->collections().size();
    // The key goes to the sheet itself, so Return has to import from the preview without the
    // button being clicked.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    ASSERT_EQ(store->api()->collections().size(), collections + 1);
    const ApiCollection& added = store->api()->collections().back();
    EXPECT_EQ(added.name, u"Shop API · ann");
    EXPECT_EQ(added.requests.size(), 1000u);
    EXPECT_NE(added.id, collection.id) << "fresh ids from the decode";
    EXPECT_EQ(sheet->imported(), u"Imported: Shop API");
    EXPECT_TRUE(sheet->importedLine()->isVisible());
    EXPECT_EQ(sheet->currentPage(), sheet->listsPage());

    // Back imports nothing.
    openReceived(ShareItem(ApiEnvironment::make("Staging")));
    EXPECT_TRUE(sheet->imported().isEmpty()) << "cleared when an open starts";
    sheet->backButton()->click();
    EXPECT_EQ(sheet->currentPage(), sheet->listsPage());
    EXPECT_EQ(store->api()->environments().size(), 0u);
}

// Two single requests are imported one after the other. The second has to find the collection made
// for the first, so the number of collections grows by one and not by two.
TEST_F(SharesSheetTest, RequestsGoIntoOneSharedWithMeCollection)
{
    signIn();
    show();
    const size_t collections = store->api()->collections().size();
    for (const char* name : {"One", "Two"}) {
        openReceived(ShareItem(ApiRequest::make(name, "GET", "https://x.test")));
        sheet->importButton()->click();
    }
    ASSERT_EQ(store->api()->collections().size(), collections + 1);
    const ApiCollection& shared = store->api()->collections().back();
    EXPECT_EQ(shared.name, u"Shared with me");
    EXPECT_TRUE(shared.open);
    // The collection is created by the import and gets a new id, which has to be a UUID in capital
    // letters.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(shared.id)
                    .hasMatch())
        << shared.id.toStdString();
    ASSERT_EQ(shared.requests.size(), 2u);
    // The second request is appended, so the order of import is kept.
    EXPECT_EQ(shared.requests[1].name, u"Two");

    // Without a sender address the tag is "shared".
    EXPECT_EQ(ShareImport::suffix(QString()), u" · shared");
    // Leading at signs are skipped before the name is cut at the next one: "@@ann@x" becomes
    // "ann@x", then "ann".
    EXPECT_EQ(ShareImport::suffix(QStringLiteral("@@ann@x")), u" · ann");
}

// Follows imported rules to a connected app, which must receive them switched off even though the
// sender had them on. The store has to be started before the peer can connect.
TEST_F(SharesSheetTest, ImportedRulesReachTheConnectedAppSwitchedOff)
{
    store->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->serverOK(); }, 10000)) << store->serverError().toStdString();
    peer = std::make_unique<StorePeer>(port);
    ASSERT_TRUE(peer->open("phone")) << peer->error().toStdString();
    ASSERT_TRUE(peer->send("phone", JSONValue::object({{"t", "hello"}, {"app", "Shop"}, {"platform", "ios"},
                                                       {"device", "iPhone"}})));
    // The app is sent the rules after its hello. The last argument of waitForKind counts such
    // messages from zero: this one is 0, the one after setRules is 1 and the one after the import
    // is 2.
    ASSERT_TRUE(peer->waitForKind("phone", "rules"));
    NetRule own = NetRule::make();
    own.name = QStringLiteral("Mine");
    store->setRules({own});
    ASSERT_TRUE(peer->waitForKind("phone", "rules", 1));

    signIn();
    show();
    NetRule shared = NetRule::make();
    shared.name = QStringLiteral("Slow checkout");
    // Switched on before sharing, so that the false found below can only come from the import.
    shared.enabled = true;
    openReceived(ShareItem::ofRules({shared}));
    EXPECT_TRUE(sheet->previewNote()->text().startsWith(u"Rules are imported switched off."));
    sheet->importButton()->click();

    // Imported rules are added behind the user's own, which stay untouched and in front.
    ASSERT_EQ(store->rules().size(), 2u);
    EXPECT_EQ(store->rules()[0].name, u"Mine");
    EXPECT_EQ(store->rules()[1].name, u"Slow checkout");
    EXPECT_FALSE(store->rules()[1].enabled);
    const auto message = peer->waitForKind("phone", "rules", 2);
    ASSERT_TRUE(message);
    const JSONArray& list = message->msg.value(u"list").toArray();
    ASSERT_EQ(list.size(), 2);
    // The ids are compared with the store's because the app has to know the rule by the id it has
    // here.
    EXPECT_EQ(list[1].value(u"id").toString(), store->rules()[1].id);
    EXPECT_EQ(list[1].value(u"enabled"), JSONValue(false));
    EXPECT_EQ(sheet->imported(), u"Imported: Slow checkout");
}

TEST_F(SharesSheetTest, TheLinkFieldOpensLinksAndShowsWhatFails)
{
    signIn();
    show();
    EXPECT_FALSE(sheet->openLinkButton()->isEnabled());
    // One text that is no link, one web address with a similar path, and one link with the right
    // scheme but the wrong host.
    for (const char* bad : {"hello", "https://example.com/share/x#y", "mirelto://other/x"}) {
        sheet->linkField()->setText(bad);
        // Any text enables the button; whether it is a share link is decided only when it is
        // pressed.
        EXPECT_TRUE(sheet->openLinkButton()->isEnabled());
        const size_t before = fake.requests().size();
        sheet->openLinkButton()->click();
        EXPECT_EQ(sheet->errorLine()->text(), u"This is not a MirelTo share link.") << bad;
        EXPECT_EQ(sheet->linkText(), QString::fromLatin1(bad));
        // A bad link is refused here, before anything is asked of the service, and the text stays
        // in the field to be corrected.
        EXPECT_EQ(fake.requests().size(), before);
    }

    // A link share, by its link with the key.
    const ShareItem item(ApiRequest::make("Login", "POST", "https://api.x.test/login"));
    // With no recipients the share is encrypted under a key of its own, which the peer returns and
    // the link carries.
    const SharePeer::Made link = SharePeer::share(item.payload(), "api.request", {});
    fake.setShare(shareId, link.share);
    // The spaces around the link stand for a careless paste and have to be trimmed.
    sheet->linkField()->setText(QStringLiteral("  ") + ShareCrypto::link(shareId, link.key) + QStringLiteral(" "));
    QTest::keyClick(sheet->linkField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->working(); }, 30000));
    ASSERT_EQ(sheet->currentPage(), sheet->previewPage()) << sheet->error().toStdString();
    // isHidden is asked because the preview covers the lists page: isVisible would be false for
    // anything on that page, shown or not.
    EXPECT_TRUE(sheet->errorLine()->isHidden());
    EXPECT_TRUE(sheet->linkText().isEmpty());
    sheet->backButton()->click();

    // Gone at the service: its message in red, the lists stay.
    sheet->linkField()->setText("mirelto://share/NoSuchShare0123456789a");
    // Called directly, so the working state can be checked before the event loop has a chance to
    // deliver the answer.
    sheet->openLink();
    EXPECT_TRUE(sheet->working());
    EXPECT_FALSE(sheet->openLinkButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->working(); }, 30000));
    EXPECT_EQ(sheet->errorLine()->text(), u"This share is gone.");
    EXPECT_EQ(sheet->currentPage(), sheet->listsPage());

    // A tampered blob: the signature's refusal, nothing imported.
    JSONValue tampered = link.share;
    QByteArray blob = QByteArray::fromBase64(link.share.value(u"blob").toString().toLatin1());
    // Flips one bit. The length and the base64 stay valid and the right key is passed below, so
    // what is left to fail is the check of the content.
    blob[30] = char(blob[30] ^ 1);
    tampered.insert("blob", SharePeer::b64(blob));
    fake.setShare("Tampered", tampered);
    const size_t collections = store->api()->collections().size();
    sheet->open("Tampered", link.key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->working(); }, 30000));
    // The first letter is left out so that the match holds with either case of it.
    EXPECT_TRUE(sheet->errorLine()->text().contains(u"ignature")) << sheet->errorLine()->text().toStdString();
    EXPECT_EQ(sheet->currentPage(), sheet->listsPage());
    EXPECT_EQ(store->api()->collections().size(), collections);
}

// Works through the presenter, which creates and removes the sheet as the account's showShares
// changes, and so makes no sheet with the fixture's show().
TEST_F(SharesSheetTest, TheAppShellShowsTheSheetForAPendingLink)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    SharesPresenter presenter(*store, *account, &window);
    EXPECT_FALSE(presenter.sheet());

    // Signed out: the link only waits in the field.
    const QString link = QStringLiteral("mirelto://share/") + shareId + QStringLiteral("#") + QString(43, u'A');
    // The link has to be set before showShares, because the sheet picks it up when it is shown.
    account->setPendingLink(link);
    account->setShowShares(true);
    ASSERT_TRUE(presenter.sheet());
    EXPECT_EQ(presenter.sheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(presenter.sheet()->currentPage(), presenter.sheet()->signInPage());
    EXPECT_EQ(presenter.sheet()->linkText(), link);
    // The sheet takes the link out of the account, so the next showing does not open it again.
    EXPECT_FALSE(account->pendingLink());
    EXPECT_FALSE(presenter.sheet()->working());
    QTest::keyClick(presenter.sheet(), Qt::Key_Escape);
    // Closing by key has to reset the account's flag too; otherwise setting it to true later would
    // be no change and no sheet would come.
    EXPECT_FALSE(account->showShares());
    EXPECT_FALSE(presenter.sheet());

    // Signed in: one GET of the share, then its preview.
    signIn();
    const ShareItem item(ApiRequest::make("Login", "POST", "https://api.x.test/login"));
    const SharePeer::Made made = SharePeer::share(item.payload(), "api.request", {ownKey()});
    fake.setShare(shareId, made.share);
    account->setPendingLink(QStringLiteral("mirelto://share/") + shareId);
    account->setShowShares(true);
    ASSERT_TRUE(presenter.sheet());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.sheet()->working(); }, 30000));
    EXPECT_EQ(presenter.sheet()->currentPage(), presenter.sheet()->previewPage())
        << presenter.sheet()->error().toStdString();
    // Exactly one, so the link was not opened a second time while the sheet was being set up.
    EXPECT_EQ(count("GET", "/v1/account/shares/" + shareId.toLatin1()), 1u);

    // A link that comes while the sheet is shown waits for the next showing.
    account->setPendingLink(QStringLiteral("mirelto://share/Other"));
    // Gives a sheet that wrongly reacts to the new link time to take it.
    QTest::qWait(20);
    EXPECT_EQ(account->pendingLink(), QStringLiteral("mirelto://share/Other"));
    // A QPointer turns null when its widget is destroyed. Deletion may be left to the event loop,
    // hence the wait after the flag is cleared.
    QPointer<SharesSheet> shown = presenter.sheet();
    account->setShowShares(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown; }, 5000));
}

// Takes the dot through no entries, only opened ones, an unopened one and logout, checking both
// the button's state and its pixels.
TEST_F(SharesSheetTest, TheSharesButtonsDotFollowsTheInbox)
{
    ApiSharesButton button(*account);
    button.show();
    EXPECT_EQ(button.toolTip(), u"Shared with you and by you");
    EXPECT_EQ(button.sizeHint().height(), 30);
    EXPECT_FALSE(button.dotShown());
    // Signed out, a press still asks for the sheet.
    button.click();
    EXPECT_TRUE(account->showShares());

    fake.setShareLists(JSONValue::array(), JSONValue::array({inboxRecord("r1", "rules", 1.0)}));
    signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->inbox().size() == 1; }, 30000));
    EXPECT_FALSE(button.dotShown()) << "every entry opened";
    // Kept as the picture without a dot, to compare the same pixel later.
    const QImage without = button.grab().toImage();

    // Unopened, even when used up.
    fake.setShareLists(JSONValue::array(),
                       JSONValue::array({inboxRecord("r1", "rules", 1.0), inboxRecord("r2", "rules", std::nullopt, true)}));
    awaitTask(account->loadShares());
    EXPECT_TRUE(button.dotShown());
    const QImage with = button.grab().toImage();
    const QRect dot = button.dotRect().toAlignedRect();
    EXPECT_EQ(dot.size(), QSize(7, 7));
    // The rectangle is in logical units and the grabbed image in device pixels: at a ratio of 2, a
    // centre of (20, 5) is pixel (40, 10).
    const QPoint centre = dot.center() * with.devicePixelRatio();
    EXPECT_NE(with.pixelColor(centre), without.pixelColor(centre));
    // Compared as rgb values, since comparing QColor objects also compares how each colour is
    // stored.
    EXPECT_EQ(with.pixelColor(centre).rgb(), Theme::accent().rgb());
    screenshot(button, "shares-button");

    account->logout();
    // Logging out empties the inbox, and the dot has to go with it without a new load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->inbox().empty(); }, 30000));
    EXPECT_FALSE(button.dotShown());
}
