// The realtime page in the main window with a connection open and messages
// in its log, a message selected and, for WebSocket, the composer shown: in
// English, Russian and Arabic, at the smallest and the first window size and
// in both themes, every text shows whole, no control lies over another and
// nothing sticks out of what holds it.
// The interface language is fixed once per process, and CTest runs each
// language in a process of its own.

#include "app/Page.h"
#include "app/PageRouter.h"
#include "app/views/DesktopSetup.h"
#include "app/views/MainWindow.h"
#include "backend/Backend.h"
#include "backend/BackendTool.h"
#include "backend/RealtimeClient.h"
#include "backend/RealtimePeer.h"
#include "backend/views/RealtimeView.h"
#include "localisation/L10n.h"
#include "network/views/BodyView.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"
#include "support/WidgetFit.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/SegmentButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Picks the text a control has to show, which cutTexts measures and also uses to name controls in
// its messages. An empty field yields its placeholder, since that is what the user sees. Other
// widget types yield an empty string.
QString textOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    return {};
}

// Labels and buttons narrower than their text, controls lying over one
// another, and empty fields too narrow for their placeholder.
QStringList cutTexts(QWidget& root)
{
    // Works in two passes over the visible buttons, labels and fields: first each text against its
    // own room, then pairs of controls against each other. An empty result means that neither pass
    // found a problem.
    QStringList cut;
    std::vector<QWidget*> controls;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        // Visibility is judged relative to root, so controls on hidden inner pages are left out,
        // as are those without width.
        if (w->isVisibleTo(&root) && w->width() > 0
            && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w)))
            controls.push_back(w);
    }
    for (QWidget* w : controls) {
        const QString text = textOf(w);
        if (text.isEmpty())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Wrapped, rich or multi-line text has no single line width to compare, so such labels
            // are skipped.
            if (label->wordWrap() || label->textFormat() == Qt::RichText || text.contains(u'<') || text.contains(u'\n'))
                continue;
            const int need = label->fontMetrics().horizontalAdvance(text);
            // One pixel is allowed for rounding: with 100 px of room, a text of 101 passes and one
            // of 102 is reported.
            if (need > label->contentsRect().width() + 1)
                cut << QStringLiteral("label %1 (%2 of %3 px)").arg(text).arg(label->contentsRect().width()).arg(need);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A pill elides its title only below 5 px a side of its 10.
            const int slack = qobject_cast<SegmentButton*>(w) ? 10 : 0;
            // With a size hint of 80, a pill passes at 70 and is reported at 69, while another
            // button is reported at 79.
            if (button->width() < button->sizeHint().width() - slack)
                cut << QStringLiteral("button %1 (%2 of %3 px)").arg(text).arg(button->width()).arg(button->sizeHint().width());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->text().isEmpty()) {
            // A field with text can scroll, so just the placeholder is measured. A 96 px
            // placeholder needs 100; in a 120 px contents rectangle with margins of 10 on both
            // sides it fits exactly.
            const QMargins m = edit->textMargins();
            const int need = edit->fontMetrics().horizontalAdvance(text) + 4;
            if (need > edit->contentsRect().width() - m.left() - m.right())
                cut << QStringLiteral("placeholder %1 (%2 of %3 px)").arg(text).arg(edit->contentsRect().width()).arg(need);
        }
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 visits a pair once and keeps a control from being compared with
        // itself.
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // A control inside another lies over it by design.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // Positions are relative to the parent widget, so both rectangles are brought into
            // root's coordinates before they are compared.
            const QRect both = QRect(a->mapTo(&root, QPoint()), a->size()).intersected(QRect(b->mapTo(&root, QPoint()), b->size()));
            // The overlap must exceed one pixel in both directions, so neighbours that share an
            // edge are not reported.
            if (both.width() > 1 && both.height() > 1)
                cut << QStringLiteral("\"%1\" over \"%2\"").arg(textOf(a), textOf(b));
        }
    }
    return cut;
}

// Runs the test once per language code. SetUp fixes the language before the desktop setup and
// before a window exists, so the interface is built in that language.
class RealtimeFit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        lang_ = QString::fromLatin1(GetParam());
        L10n::setLanguageForTesting(lang_);
        // A fatal failure in SetUp keeps the test body from running, so texts are not measured in
        // the wrong language.
        ASSERT_EQ(L10n::lang(), lang_) << "another test of this process fixed the language first";
        DesktopSetup::apply();
    }
    // The layout direction belongs to the whole application, so a right-to-left one must not
    // outlast the test.
    void TearDown() override { QApplication::setLayoutDirection(Qt::LeftToRight); }

    QString lang_;
};

} // namespace

TEST_P(RealtimeFit, TheRealtimePageShowsItsTextsWholeWithAConnectionAndMessages)
{
    // Declared before the store and the window, the peer is destroyed after them.
    RealtimePeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    AppStore store(freePort());
    MainWindow window(store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.router().setPage(Page::backend(BackendTool::realtime));
    // This client is shared by the process and outlives the window, so what a round leaves in it
    // carries over to the next.
    RealtimeClient& client = Backend::shared().realtime();
    const QString dir = qEnvironmentVariable("MIRELTO_RENDER_DIR");
    const QString firstTheme = Theme::settings().theme();
    for (RealtimeProtocol proto : {RealtimeProtocol::ws, RealtimeProtocol::sse}) {
        const bool ws = proto == RealtimeProtocol::ws;
        SCOPED_TRACE(ws ? "WebSocket" : "SSE");
        // The log is emptied between protocols, or old messages would satisfy the counts below too
        // early.
        client.disconnect();
        client.clearMessages();
        client.setProto(proto);
        client.setUrl(ws ? peer.ws(QStringLiteral("/echo")) : peer.sse(QStringLiteral("/hold")));
        client.setUserClosed(false);
        client.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == RealtimeClient::State::connected; }, 20000));
        if (ws) {
            client.setDraft(QStringLiteral("{\"type\":\"subscribe\",\"channel\":\"orders\"}"));
            client.send(client.draft());
            client.send(QStringLiteral("ping"));
        }
        // Connecting, connected, then the echoes of both sends or the event.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // The log is flushed at every poll so that the count includes what has arrived.
            // WebSocket needs six entries: two for the connection, two sends and two echoes. SSE
            // needs three: two for the connection and one event.
            client.flushLog();
            return client.messages().size() >= (ws ? 6 : 3);
        }, 20000));
        // The echoed JSON, or the event with its id.
        const QUuid chosen = client.messages()[client.messages().size() - (ws ? 2 : 1)].id;
        for (const char* theme : {"midnight", "daylight"}) {
            // A new appearance builds the page anew.
            Theme::settings().setTheme(QString::fromLatin1(theme));
            QCoreApplication::processEvents();
            // processEvents may leave deferred deletions pending, so they are delivered explicitly
            // and the old page is gone before the search below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const QSize size : {window.minimumSize(), QSize(1280, 940)}) {
                SCOPED_TRACE(std::string(theme) + " " + std::to_string(size.width()));
                window.resize(size);
                RealtimeView* page = nullptr;
                // The page is looked up again because a pointer from before the theme change may
                // be dead. Hidden pages are passed over.
                for (RealtimeView* v : window.findChildren<RealtimeView*>())
                    if (v->isVisible())
                        page = v;
                ASSERT_TRUE(page);
                page->select(chosen);
                // Selecting a message starts work in the body view, so measuring waits until it is
                // ready and then briefly for the layout to settle.
                ASSERT_TRUE(QTest::qWaitFor([&] { return page->bodyView()->ready(); }, 20000));
                QTest::qWait(20);
                const QStringList cut = cutTexts(*page);
                // A failed expectation does not stop the loops, so one run reports the problems of
                // both protocols, themes and sizes.
                EXPECT_TRUE(cut.isEmpty()) << cut.join(u"\n  ").toStdString();
                const QStringList out = outside(page, &window);
                EXPECT_TRUE(out.isEmpty()) << out.join(u"\n  ").toStdString();
                // Pictures are written just when the environment variable names a folder, with
                // names such as realtime-ar-ws-midnight-1280.png.
                if (!dir.isEmpty()) {
                    QDir().mkpath(dir);
                    window.grab().toImage().save(QStringLiteral("%1/realtime-%2-%3-%4-%5.png")
                                                     .arg(dir, lang_, QLatin1String(ws ? "ws" : "sse"),
                                                          QLatin1String(theme))
                                                     .arg(size.width()));
                }
            }
        }
    }
    // Theme and connection belong to shared objects, so the first theme is restored and the client
    // disconnects while the peer still exists.
    Theme::settings().setTheme(firstTheme);
    client.disconnect();
}

// The language code becomes the end of the test's name, so a filter can pick one language for a
// process of its own.
INSTANTIATE_TEST_SUITE_P(Languages, RealtimeFit, ::testing::Values("en", "ru", "ar"),
                         [](const auto& info) { return std::string(info.param); });
