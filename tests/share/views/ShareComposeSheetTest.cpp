// The share compose sheet offscreen over an account on the scripted service;
// the Python share peer opens what the sheet's sends posted.

#include "account/Account.h"
#include "account/KeyFingerprint.h"
#include "share/ShareCrypto.h"
#include "share/views/ShareComposeSheet.h"
#include "share/ShareDrafts.h"
#include "platform/Base64.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "account/views/AccountViewTest.h"
#include "support/AccountService.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/SharePeer.h"
#include "ui/views/GlassField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The two header values differ, so a test can tell which secret was kept and which was removed.
// Authorization comes first, and the tests rely on it being row 0 of the findings list.
ShareItem secretRequest()
{
    ApiRequest r = ApiRequest::make("Login", "POST", "https://api.x.test/login");
    r.headers = {ApiPair::make("Authorization", "Bearer k3ptT0ken"), ApiPair::make("X-API-Key", "dr0ppedK3y")};
    return ShareItem(r);
}

// Shapes a lookup answer: the user's address and name, with the device keys beside the user object
// rather than inside it.
JSONValue lookupReply(const QString& email, const QString& name, const JSONValue& keys)
{
    return JSONValue::object({{"user", JSONValue::object({{"email", email}, {"name", name}})}, {"keys", keys}});
}

// Drives one sheet against the scripted service. Replies are queued before the action that asks
// for them, the helpers then wait for the sheet to stop working, and the tests read the result
// from the widgets and the recorded requests.
class ComposeSheet : public AccountViewTest {
public:
    // The sheet was built over the fixture's account, so it is destroyed before the base class
    // takes its own state down.
    void TearDown() override
    {
        sheet.reset();
        AccountViewTest::TearDown();
    }

    // Replaces any sheet opened earlier in the test. Findings are an optional that gets filled
    // after the sheet is shown, so the helper waits for it; without that, list checks could run
    // too early. The wait also ends when the scan found nothing.
    void open(ShareItem item = secretRequest())
    {
        sheet = std::make_unique<ShareComposeSheet>(ShareDraft{QUuid::createUuid(), std::move(item)}, *account);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->findings().has_value(); }, 10000));
    }

    // Looks a person up the way a user would, with the Return key in the address field. The reply
    // has to contain a user, because the helper insists that the list grows by exactly one.
    void addPerson(const QString& typed, const JSONValue& reply)
    {
        // Queued before the key press, so the answer is there when the lookup arrives.
        fake.queue(okReply(reply));
        sheet->addressField()->setText(typed);
        ASSERT_TRUE(sheet->addButton()->isEnabled());
        const size_t before = sheet->people().size();
        QTest::keyClick(sheet->addressField(), Qt::Key_Return);
        // The lookup runs in the background, and the list is complete only once working() turns
        // false.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->working(); }, 30000));
        ASSERT_EQ(sheet->people().size(), before + 1) << sheet->error().toStdString();
    }

    // The POST /shares body of the last send.
    JSONValue posted() const
    {
        // Searches from the newest request backwards, since lookups and other calls are recorded
        // in the same list. If nothing was posted the result is an empty JSONValue, and field
        // checks on it then fail.
        const auto requests = fake.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == "POST" && it->target == "/v1/account/shares")
                return ServiceFake::body(*it);
        return {};
    }

    // Returns once the send has ended, whether it worked or not. Callers tell the two apart by the
    // page shown or the error line.
    void sendAndWait()
    {
        ASSERT_TRUE(sheet->sendButton()->isEnabled());
        sheet->sendButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->working(); }, 30000));
    }

    std::unique_ptr<ShareComposeSheet> sheet;
};

} // namespace

TEST_F(ComposeSheet, AFreshSheetHasTheDefaultsAndListsTheSecrets)
{
    signIn();
    open();
    EXPECT_EQ(sheet->width(), 560);
    EXPECT_EQ(sheet->currentPage(), sheet->composePage());
    EXPECT_FALSE(sheet->linkMode());
    // The picker's data is in seconds: 7 × 24 × 3600 = 604800.
    EXPECT_EQ(sheet->expiryPicker()->currentData().toLongLong(), 604800);
    EXPECT_EQ(sheet->expiryPicker()->currentText(), u"7 days");
    EXPECT_FALSE(sheet->limitSwitch()->isChecked());
    EXPECT_FALSE(sheet->limitStepper()->isVisible());
    EXPECT_TRUE(sheet->requireLoginSwitch()->isChecked());
    EXPECT_FALSE(sheet->sendButton()->isEnabled()) << "nobody to send to";
    EXPECT_EQ(sheet->sendButton()->text(), u"Send");
    EXPECT_EQ(sheet->closeButton()->text(), u"Cancel");
    ASSERT_TRUE(sheet->findingsBox()->isVisible());
    // One row for each secret header of the request. The row text joins the request name and the
    // header name.
    ASSERT_EQ(sheet->findingsList()->count(), 2);
    EXPECT_EQ(sheet->findingsList()->item(0)->text(), u"Login → Authorization");

    // A link needs no recipients, so the same sheet that could not send a moment ago now can.
    sheet->modePicker()->setSelection(true);
    EXPECT_TRUE(sheet->linkMode());
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(sheet->sendButton()->text(), u"Create link");
    // The number field appears only with the limit switched on, starting at one view and stopping
    // at 100.
    sheet->limitSwitch()->setChecked(true);
    EXPECT_TRUE(sheet->limitStepper()->isVisible());
    EXPECT_EQ(sheet->limitStepper()->value(), 1);
    EXPECT_EQ(sheet->limitStepper()->maximum(), 100);
    screenshot(*sheet, "compose-link");

    // Nothing secret: no findings box.
    open(ShareItem(ApiRequest::make("Plain", "GET", "https://x.test")));
    EXPECT_FALSE(sheet->findingsBox()->isVisible());
}

// Follows one secret from the tick in the list to the decrypted payload. The ticked header has to
// arrive, and the unticked one must be gone before encryption, not just hidden in the sheet.
TEST_F(ComposeSheet, ALinkShareKeepsOnlyTheTickedSecretAndTheCopiedLinkOpensAtThePeer)
{
    signIn();
    open();
    sheet->modePicker()->setSelection(true);
    sheet->findingsList()->item(0)->setCheckState(Qt::Checked);
    // A kept secret is identified by request name and header name joined with a bar, which is not
    // the text shown in the row.
    EXPECT_EQ(sheet->keep(), QSet<QString>{"Login|Authorization"});
    fake.queue(okReply(JSONValue::object({{"id", "AbCdEfGhIjKlMnOpQrStUv"}, {"expiresAt", 1766102400000.0}})));
    sendAndWait();
    ASSERT_EQ(sheet->currentPage(), sheet->donePage()) << sheet->error().toStdString();
    EXPECT_EQ(sheet->doneTitle()->text(), u"Link created");
    EXPECT_EQ(sheet->closeButton()->text(), u"Done");
    EXPECT_TRUE(sheet->expiryLine()->text().startsWith(u"Expires "));
    EXPECT_TRUE(sheet->expiryLine()->text().endsWith(u". You can revoke it any time in Shared → Sent."));
    sheet->copyButton()->click();
    const QString copied = QGuiApplication::clipboard()->text();
    // The fragment is the 32-byte key in unpadded URL-safe Base64: 256 bits at 6 bits a character
    // take 43 characters.
    EXPECT_TRUE(QRegularExpression("^mirelto://share/AbCdEfGhIjKlMnOpQrStUv#[A-Za-z0-9_-]{43}$").match(copied).hasMatch())
        << copied.toStdString();
    EXPECT_EQ(sheet->linkText()->toPlainText(), copied);
    screenshot(*sheet, "compose-done");

    const JSONValue body = posted();
    EXPECT_EQ(body.value(u"mode").toString(), u"link");
    EXPECT_EQ(body.value(u"expiresIn"), JSONValue(604800));
    // The limit switch was left off, and the field is then absent rather than sent as zero.
    EXPECT_FALSE(body.contains(u"maxViews"));
    // The key is taken from the copied link and the blob from the posted body. The peer can open
    // one with the other only if the two belong to the same send.
    const auto key = ShareCrypto::parseLink(copied)->key;
    ASSERT_TRUE(key);
    const JSONValue opened = SharePeer::one(JSONValue::object({{"op", "open"}, {"blob", body.value(u"blob")},
                                                               {"kind", "api.request"},
                                                               {"key", SharePeer::b64(*key)}}));
    const QByteArray payload = SharePeer::bytes(opened, u"payload");
    // Both checks are needed: the first shows that the payload was really decrypted, so the
    // missing second value means it was scrubbed.
    EXPECT_TRUE(payload.contains("Bearer k3ptT0ken"));
    EXPECT_FALSE(payload.contains("dr0ppedK3y"));
}

// Covers the people path from typed address to posted recipients, including a person without keys,
// a repeated address, the view limit and the sign-in requirement.
TEST_F(ComposeSheet, PeopleAreLookedUpOnceAndTheirKeysGoWithTheSend)
{
    signIn();
    open();
    // A genuine X25519 public key, because this test goes on to send and the recipient's key is
    // used for encryption. It stands in for the signing key as well.
    const QString encKey = SharePeer::b64(Crypto::X25519PrivateKey::generate()->publicKey());
    // Remembers where the lookup will land in the recorded requests, since signing in may have
    // made some already.
    const size_t before = fake.requests().size();
    addPerson(" Bob@Example.COM ",
              lookupReply("bob@example.com", "<b>Bob</b>",
                          JSONValue::array({JSONValue::object({{"id", 21}, {"deviceId", "d"}, {"name", ""},
                                                               {"encKey", encKey}, {"signKey", encKey}})})));
    // The typed address had spaces around it and mixed case; the lookup carries it trimmed and in
    // lower case.
    EXPECT_EQ(fake.requests()[before].target, "/v1/account/lookup?email=bob@example.com");
    EXPECT_TRUE(sheet->addressField()->text().isEmpty());
    // No device keys: listed, contributing no key.
    addPerson("cy@example.com", lookupReply("cy@example.com", "", JSONValue::array()));
    const QList<QLabel*> labels = sheet->recipientsView()->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* l : labels) {
        // The name comes from the service and contains markup. Plain text format makes the label
        // show the tags as characters instead of rendering them.
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        if (!l->text().isEmpty())
            texts << l->text();
    }
    EXPECT_TRUE(texts.contains("<b>Bob</b> · bob@example.com")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("cy@example.com"));
    // The device has an empty name, so a dash takes its place in front of the fingerprint, which
    // is made from both keys.
    EXPECT_TRUE(texts.contains("—  " + keyFingerprint(encKey, encKey)));

    // The same address again does nothing.
    const size_t requests = fake.requests().size();
    // Differs from Bob's address only in case. The sheet makes no request and leaves the text in
    // the field, unlike a successful add, which clears it.
    sheet->addressField()->setText("BOB@example.com");
    sheet->add();
    EXPECT_EQ(fake.requests().size(), requests);
    EXPECT_EQ(sheet->addressField()->text(), u"BOB@example.com");

    sheet->limitSwitch()->setChecked(true);
    sheet->limitStepper()->setValue(4);
    // Switched off on purpose: the posted body must still say true, because the switch has no
    // effect on a share to people.
    sheet->requireLoginSwitch()->setChecked(false);
    fake.queue(okReply(JSONValue::object({{"id", "S1"}})));
    sendAndWait();
    EXPECT_EQ(sheet->doneTitle()->text(), u"Sent");
    EXPECT_FALSE(sheet->copyButton()->isVisible());
    const JSONValue body = posted();
    EXPECT_EQ(body.value(u"mode").toString(), u"people");
    EXPECT_EQ(body.value(u"requireLogin"), JSONValue(true)) << "people mode always asks for a sign-in";
    EXPECT_EQ(body.value(u"maxViews"), JSONValue(4));
    QList<double> ids;
    for (const JSONValue& r : body.value(u"recipients").toArray())
        ids << r.value(u"keyId").toDouble();
    // Key 21 is Bob's. Cy's lookup gave no keys, so key 5 comes from neither of the two lookups.
    // The order is checked too.
    EXPECT_EQ(ids, (QList<double>{21, 5}));
}

// The mode at the time of sending decides. Bob stays in the sheet's list, but the posted body must
// not mention recipients.
TEST_F(ComposeSheet, PeoplePickedThenLinkChosenIsStillALinkShare)
{
    signIn();
    open();
    addPerson("bob@example.com", lookupReply("bob@example.com", "Bob", JSONValue::array()));
    sheet->modePicker()->setSelection(true);
    fake.queue(okReply(JSONValue::object({{"id", "AbCdEfGhIjKlMnOpQrStUv"}})));
    sendAndWait();
    EXPECT_EQ(posted().value(u"mode").toString(), u"link");
    EXPECT_FALSE(posted().contains(u"recipients"));
}

// Two failures at different stages: a lookup refused by the service, and a recipient key that
// turns out unusable when the send starts.
TEST_F(ComposeSheet, FailuresShowInTheErrorLineAndPostNothing)
{
    signIn();
    open();
    // A lookup that fails keeps the address.
    fake.queue(jsonReply(404, JSONValue::object({{"error", "x"}, {"message", "No such <user>"}})));
    sheet->addressField()->setText("nobody@example.com");
    sheet->add();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->working(); }, 30000));
    EXPECT_EQ(sheet->errorLine()->text(), u"No such <user>");
    // The message is the service's own text, so it is shown literally, angle brackets included.
    EXPECT_EQ(sheet->errorLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->addressField()->text(), u"nobody@example.com");

    // The lookup accepts the person although the key is not valid Base64; the key is only rejected
    // at the send below.
    addPerson("bob@example.com",
              lookupReply("bob@example.com", "Bob",
                          JSONValue::array({JSONValue::object({{"id", 21}, {"deviceId", "d"}, {"name", "Box"},
                                                               {"encKey", "not base64!"}, {"signKey", "x"}})})));
    EXPECT_TRUE(sheet->errorLine()->text().isEmpty()) << "cleared by the next step";
    const size_t before = fake.requests().size();
    sendAndWait();
    EXPECT_EQ(sheet->errorLine()->text(), u"Bad key");
    // The send stopped before any request went out, so nothing reached the service. The sheet
    // stays on the compose page with its button enabled, and the user can try again.
    EXPECT_EQ(fake.requests().size(), before);
    EXPECT_EQ(sheet->currentPage(), sheet->composePage());
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
}

// The scan for secrets doesn't wait for an account, as open() returns here while signed out. The
// mode chosen behind the sign-in form has to survive the change of page.
TEST_F(ComposeSheet, SignedOutShowsTheSignInFormWithTheSameState)
{
    open();
    EXPECT_EQ(sheet->currentPage(), sheet->signInPage());
    sheet->modePicker()->setSelection(true);
    signIn();
    EXPECT_EQ(sheet->currentPage(), sheet->composePage());
    EXPECT_TRUE(sheet->linkMode());
}

// The presenter keeps the sheet and the draft in step both ways: setting a draft opens a sheet,
// and closing the sheet by key, window or button clears the draft.
TEST_F(ComposeSheet, ThePresenterFollowsTheDraftAndClosingClearsIt)
{
    signIn();
    QWidget window;
    window.resize(900, 700);
    window.show();
    ShareDrafts drafts;
    ShareComposePresenter presenter(*account, drafts, &window);
    drafts.setDraft(ShareDraft{QUuid::createUuid(), secretRequest()});
    ASSERT_TRUE(presenter.sheet());
    EXPECT_TRUE(presenter.sheet()->isVisible());
    EXPECT_EQ(presenter.sheet()->windowModality(), Qt::WindowModal);

    // A second draft replaces the sheet.
    QPointer<ShareComposeSheet> first = presenter.sheet();
    // The new draft holds an equal request, so only its id shows which draft the sheet belongs to.
    const QUuid second = QUuid::createUuid();
    drafts.setDraft(ShareDraft{second, secretRequest()});
    ASSERT_TRUE(presenter.sheet());
    EXPECT_EQ(presenter.sheet()->draft().id, second);
    // The replaced sheet is not deleted at once but through the event loop. The QPointer turns
    // null when that has happened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first; }, 5000));
    // Closing the first sheet must not clear the draft that replaced it.
    ASSERT_TRUE(drafts.draft());

    QTest::keyClick(presenter.sheet(), Qt::Key_Escape);
    EXPECT_FALSE(drafts.draft());
    // Escape cleared the last draft and closed its sheet, so the window's close button needs a new
    // one to act on.
    drafts.setDraft(ShareDraft{QUuid::createUuid(), secretRequest()});
    presenter.sheet()->close();
    EXPECT_FALSE(drafts.draft()) << "the window's close button";

    // Closing during a slow send: the share is still made, nothing is left behind.
    drafts.setDraft(ShareDraft{QUuid::createUuid(), secretRequest()});
    QPointer<ShareComposeSheet> sending = presenter.sheet();
    sending->modePicker()->setSelection(true);
    // Holds the service's answers back, so the send is certain to be unfinished when the close
    // button is clicked.
    fake.hold();
    const size_t before = fake.requests().size();
    sending->sendButton()->click();
    sending->closeButton()->click();
    EXPECT_FALSE(drafts.draft());
    // The sheet goes away while its request is still held. The reply that follows therefore has to
    // be handled without touching it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sending; }, 5000));
    fake.queue(okReply(JSONValue::object({{"id", "AbCdEfGhIjKlMnOpQrStUv"}})));
    fake.release();
    // Three more requests have to arrive after the release, and the first of them is the share
    // itself. This shows that the send carried on without its sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requests().size() >= before + 3; }, 30000));
    EXPECT_EQ(fake.requests()[before].target, "/v1/account/shares");
    EXPECT_FALSE(presenter.sheet());
}
