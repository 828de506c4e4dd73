/*
 * Checks which errors the list shows for a query, and the badge and copied text of a single error.
 * The model is built over a capped list and a function that says which devices are shown. Entries
 * appended to the list later, and those the cap drops, show up in the rows without a call on the
 * model.
 */
#include "panels/ErrorsModel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Every entry made by error() carries this device and the first model's filter accepts it, so
// there the query alone decides the rows.
const QUuid kShown = QUuid::createUuid();

ErrorEntry error(const QString& name, const QString& message, const QString& stack = {},
                 const QString& kind = QStringLiteral("error"))
{
    return ErrorEntry::make(kShown, QDateTime::currentDateTime(), kind, name, message, stack);
}

QStringList names(const ErrorsModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.entry(r).name;
    return out;
}

} // namespace

TEST(ErrorsModel, QueryMatchesTheMessageThenTheNameButNotStackOrKind)
{
    CappedList<ErrorEntry> errors(500);
    errors.appendAll({
        error("TypeError", "x is undefined", "at render (App.js:1)", "fatal"),
        error("NetworkError", "Request failed", "at fetch", "promise"),
        error("Error", "typeerror in message"),
    });
    ErrorsModel m(errors, [](const QUuid& d) { return d == kShown; });
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        const char* query;
        QStringList shown;
    } cases[] = {
        {"", {"TypeError", "NetworkError", "Error"}},
        {"TYPEERROR", {"TypeError", "Error"}},
        {"network", {"NetworkError"}},
        {"REQUEST", {"NetworkError"}},
        {"render", {}},
        {"fatal", {}},
    };
    // TYPEERROR finds the first entry by name and the third by message. The words render and fatal
    // occur just in a stack and a kind, so they find nothing.
    for (const Case& c : cases) {
        m.setQuery(c.query);
        EXPECT_EQ(names(m), c.shown) << c.query;
    }
    // The rows follow drops by the store.
    m.setQuery("");
    const QUuid first = errors[0].id;
    ASSERT_EQ(m.rowOfId(first), 0);
    CappedList<ErrorEntry> small(2);
    ErrorsModel s(small, [](const QUuid&) { return true; });
    // Three entries enter a list capped at two in one append, so A is dropped and B becomes row 0.
    small.appendAll({error("A", ""), error("B", ""), error("C", "")});
    EXPECT_EQ(names(s), (QStringList{"B", "C"}));
}

TEST(ErrorsModel, BadgesAndCopyText)
{
    struct Case {
        const char* kind;
        const char* badge;
    } cases[] = {{"fatal", "FATAL"}, {"promise", "PROMISE"}, {"error", "ERROR"}, {"Fatal", "ERROR"},
                 {"fatal ", "ERROR"}, {"", "ERROR"}};
    // Kinds are compared exactly; a capital letter or a trailing space is enough to get the ERROR
    // badge.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorsModel::badge(c.kind), c.badge) << c.kind;
    EXPECT_EQ(ErrorsModel::copyText(error("TypeError", "x is undefined", "at a\nat b")),
              "TypeError: x is undefined\nat a\nat b");
    // The line break after the message stays even when there is no stack.
    EXPECT_EQ(ErrorsModel::copyText(error("Error", "no stack")), "Error: no stack\n");
}
