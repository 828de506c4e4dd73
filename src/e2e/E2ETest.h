#pragma once

#include "api/CheckOp.h"
#include "api/RawEnum.h"
#include "ui/IdleHint.h"

#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

// A random UUID text for the in-memory identity of steps and checks. Drawn
// from the process's seeded generator: every read of a file makes new ones,
// and the CPU's own random source is too slow for thousands per start.
QString newItemId();

// One check of a request wait on a JSON body.
struct BodyCheck {
    enum class Target { response, request };

    // Identity in memory only; never written to a file.
    QString id;
    Target target = Target::response;
    QString path;
    CheckOp op = CheckOp::equals;
    QString value;

    // A new check with a fresh id and the defaults above.
    static BodyCheck make();
    static QString targetTitle(Target target);

    friend bool operator==(const BodyCheck&, const BodyCheck&) = default;
};

template <>
struct RawValues<BodyCheck::Target> {
    static constexpr std::array names = {"response", "request"};
};

// One step of a test. One record serves every kind: each kind uses a few of
// the fields and leaves the others as they are, so switching a step's kind in
// the editor loses nothing until the test is written.
struct TestStep {
    enum class Kind {
        mock,
        clearMocks,
        deeplink,
        command,
        tap,
        type,
        wait,
        waitForRequest,
        waitForScreen,
        expectState,
        expectLog,
        expectNoErrors,
    };

    // Identity in memory only; never written to a file.
    QString id;
    Kind kind = Kind::tap;
    bool enabled = true;
    QString method = QStringLiteral("*");
    QString url;
    qint64 status = 200;
    QString body;
    qint64 delayMs = 0;
    QString name;
    QString arg;
    QString testID;
    QString text;
    bool submit = false;
    qint64 ms = 1000;
    qint64 timeoutMs = 5000;
    std::optional<qint64> expectStatus;
    std::vector<BodyCheck> checks;
    QString path;
    CheckOp op = CheckOp::equals;
    QString value;
    QString level;

    // A new step of the kind with a fresh id and every default.
    static TestStep make(Kind kind);
    static qint64 defaultTimeout(Kind kind);

    static QString title(Kind kind);
    static QString guideText(Kind kind);
    static QString icon(Kind kind);
    // The kinds that check something rather than act.
    static bool isExpectation(Kind kind);

    // The one-line description of the step rows.
    QString summary() const;

    friend bool operator==(const TestStep&, const TestStep&) = default;
};

template <>
struct RawValues<TestStep::Kind> {
    static constexpr std::array names = {"mock",           "clearMocks",    "deeplink",    "command",
                                         "tap",            "type",          "wait",        "waitForRequest",
                                         "waitForScreen",  "expectState",   "expectLog",   "expectNoErrors"};
};

// One end-to-end test: a named list of steps played in order.
struct E2ETest {
    QString id;
    QString name;
    std::vector<TestStep> steps;
    bool continueOnFailure = false;

    // A new test with a fresh id.
    static E2ETest make(const QString& name);

    // The tips the test editor offers for this test, in the order shown.
    std::vector<IdleHint> idleHints() const;

    friend bool operator==(const E2ETest&, const E2ETest&) = default;
};

namespace TestFormat {
// "999 ms" below a second, else seconds with one decimal: "1.2 s".
QString duration(double ms);
}

} // namespace mirelto
