/*
 * Makes the values of end-to-end tests and derives from them what the user reads: titles, guide
 * texts, icons, one-line step summaries, hints and run totals. Nothing here executes a step. Most
 * functions are switches over the same step kind, so a new kind needs a case in title, guideText,
 * icon and summary. It also needs a decision in defaultTimeout and isExpectation, whose default
 * branches would take it without a warning.
 */
#include "e2e/E2ETest.h"

#include "api/ApiRecords.h"
#include "e2e/TestRun.h"
#include "localisation/L10n.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace mirelto {

// Writes 16 random bytes as 32 hex digits and 4 hyphens, 36 characters in all. Six bits are fixed
// by the version and variant, which leaves 122 random ones.
QString newItemId()
{
    // Version 4, variant 1, upper case like every other id of the program.
    quint64 bits[2];
    QRandomGenerator::global()->fillRange(bits);
    // Bits 12 to 15 of the first word are the high half of byte 6, so the third group starts with
    // 4.
    bits[0] = (bits[0] & ~quint64(0xF000)) | 0x4000;
    // The top two bits of the second word, in byte 8, become 10, so the fourth group starts with
    // 8, 9, A or B.
    bits[1] = (bits[1] & ~(quint64(0xC0) << 56)) | (quint64(0x80) << 56);
    static constexpr char hex[] = "0123456789ABCDEF";
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        // Takes the highest byte first: i = 0 shifts bits[0] by 56, and i = 15 shifts bits[1] by
        // 0. Shifting values instead of reading memory gives the same layout on any byte order,
        // and the two masks above rely on it.
        const quint8 byte = quint8(bits[i / 8] >> (8 * (7 - i % 8)));
        text[at++] = hex[byte >> 4];
        text[at++] = hex[byte & 15];
    }
    // The length is passed because the array has no terminating zero.
    return QString::fromLatin1(text, 36);
}

BodyCheck BodyCheck::make()
{
    BodyCheck check;
    check.id = newItemId();
    return check;
}

QString BodyCheck::targetTitle(Target target)
{
    return target == Target::request ? L10n::tr("Request", "Запрос") : L10n::tr("Response", "Ответ");
}

// The timeout is taken from the kind once, here. Changing the kind of an existing step leaves its
// timeoutMs as it was.
TestStep TestStep::make(Kind kind)
{
    TestStep step;
    step.id = newItemId();
    step.kind = kind;
    step.timeoutMs = defaultTimeout(kind);
    return step;
}

// In milliseconds. Waiting for a request gets the longest limit, and checks of state and logs the
// shortest.
qint64 TestStep::defaultTimeout(Kind kind)
{
    switch (kind) {
    case Kind::waitForRequest:
        return 10000;
    case Kind::expectState:
    case Kind::expectLog:
        return 3000;
    // Also reached by kinds such as wait, whose length is kept apart in ms.
    default:
        return 5000;
    }
}

QString TestStep::title(Kind kind)
{
    switch (kind) {
    case Kind::mock:
        return L10n::tr("Mock response", "Подменить ответ");
    case Kind::clearMocks:
        return L10n::tr("Clear mocks", "Убрать подмены");
    case Kind::deeplink:
        return L10n::tr("Open deep link", "Открыть deep link");
    case Kind::command:
        return L10n::tr("Run command", "Выполнить команду");
    case Kind::tap:
        return L10n::tr("Tap", "Нажатие");
    case Kind::type:
        return L10n::tr("Type text", "Ввести текст");
    case Kind::wait:
        return L10n::tr("Wait", "Пауза");
    case Kind::waitForRequest:
        return L10n::tr("Wait for request", "Ждать запрос");
    case Kind::waitForScreen:
        return L10n::tr("Wait for screen", "Ждать экран");
    case Kind::expectState:
        return L10n::tr("Expect state", "Проверить состояние");
    case Kind::expectLog:
        return L10n::tr("Expect log", "Проверить лог");
    case Kind::expectNoErrors:
        return L10n::tr("Expect no errors", "Без ошибок");
    }
    // Reached only with a value outside the enum. The switch has no default on purpose of the
    // check it allows: compilers can then warn about a kind without a case.
    return {};
}

// Longer help for the same kinds as title(). Where it names another step, the wording has to
// follow that step's title in both languages.
QString TestStep::guideText(Kind kind)
{
    switch (kind) {
    case Kind::mock:
        return L10n::tr("From this point, answer matching requests with a fixed response.",
                        "С этого шага отвечать на подходящие запросы заданным ответом.");
    case Kind::clearMocks:
        return L10n::tr("Remove the mocks added by earlier steps.", "Убрать подмены, добавленные предыдущими шагами.");
    case Kind::deeplink:
        return L10n::tr("Open a URL inside the app, like myapp://profile/42.",
                        "Открыть URL внутри приложения, например myapp://profile/42.");
    case Kind::command:
        return L10n::tr("Run a command registered in the app with mirelto.command.",
                        "Выполнить команду, зарегистрированную в приложении через mirelto.command.");
    case Kind::tap:
        return L10n::tr("Press the element with this testID, like a user would.",
                        "Нажать на элемент с этим testID, как это сделал бы пользователь.");
    case Kind::type:
        return L10n::tr("Type text into the input with this testID.", "Ввести текст в поле с этим testID.");
    case Kind::wait:
        return L10n::tr("Wait a fixed time. Wait for request or Wait for screen are faster and more stable.",
                        "Подождать заданное время. Ждать запрос и Ждать экран быстрее и надёжнее.");
    case Kind::waitForRequest:
        return L10n::tr("Wait until the app sends a matching request and check its status.",
                        "Дождаться подходящего запроса от приложения и проверить его статус.");
    case Kind::waitForScreen:
        return L10n::tr("Wait until this screen is open in React Navigation.",
                        "Дождаться, пока этот экран откроется в React Navigation.");
    case Kind::expectState:
        return L10n::tr("Check a value in Redux or Zustand state by its path.",
                        "Проверить значение в состоянии Redux или Zustand по его пути.");
    case Kind::expectLog:
        return L10n::tr("Check that the app logged a matching message.",
                        "Проверить, что приложение записало в лог подходящее сообщение.");
    case Kind::expectNoErrors:
        return L10n::tr("Fail the test if the app threw a JS error.",
                        "Провалить тест, если приложение выбросило ошибку JS.");
    }
    return {};
}

// Gives symbol names and not pictures; they are the same in both languages.
QString TestStep::icon(Kind kind)
{
    switch (kind) {
    case Kind::mock:
        return QStringLiteral("theatermasks");
    case Kind::clearMocks:
        return QStringLiteral("eraser");
    case Kind::deeplink:
        return QStringLiteral("link");
    case Kind::command:
        return QStringLiteral("bolt");
    case Kind::tap:
        return QStringLiteral("hand.tap");
    case Kind::type:
        return QStringLiteral("keyboard");
    case Kind::wait:
        return QStringLiteral("hourglass");
    case Kind::waitForRequest:
        return QStringLiteral("arrow.up.arrow.down");
    case Kind::waitForScreen:
        return QStringLiteral("map");
    case Kind::expectState:
        return QStringLiteral("curlybraces");
    case Kind::expectLog:
        return QStringLiteral("text.alignleft");
    case Kind::expectNoErrors:
        return QStringLiteral("checkmark.shield");
    }
    return {};
}

// Waiting for a request or a screen counts as a check, because the awaited thing has to happen. A
// plain wait does not. idleHints uses this to tell whether a test checks anything at all.
bool TestStep::isExpectation(Kind kind)
{
    switch (kind) {
    case Kind::waitForRequest:
    case Kind::waitForScreen:
    case Kind::expectState:
    case Kind::expectLog:
    case Kind::expectNoErrors:
        return true;
    default:
        return false;
    }
}

namespace {

// For display only: the step itself keeps the star.
QString methodText(const QString& method)
{
    return method == u"*" ? QStringLiteral("ANY") : method;
}

} // namespace

// Builds the line from the fields that matter for the kind and ignores the others. A mock with
// method *, url /users, status 200 and a delay of 300 reads "ANY /users → 200 +300 ms"; with no
// delay the last part is left out.
QString TestStep::summary() const
{
    switch (kind) {
    case Kind::mock: {
        QString s = methodText(method) + u' ' + url + QStringLiteral(" \u2192 ") + QString::number(status);
        if (delayMs > 0)
            s += QStringLiteral(" +") + QString::number(delayMs) + QStringLiteral(" ms");
        return s;
    }
    // These kinds have no fields to show, so the summary is empty.
    case Kind::clearMocks:
    case Kind::expectNoErrors:
        return {};
    case Kind::deeplink:
        return url;
    case Kind::command:
        // The name refresh with the argument 1 gives refresh(1); without an argument the brackets
        // go too.
        return arg.isEmpty() ? name : name + u'(' + arg + u')';
    case Kind::tap:
        return testID;
    case Kind::type:
        // For testID login and text bob this gives login ← "bob", with a return mark at the end
        // when the step submits.
        return testID + QStringLiteral(" \u2190 \"") + text + u'"' + (submit ? QStringLiteral(" \u23CE") : QString());
    case Kind::wait:
        return QString::number(ms) + QStringLiteral(" ms");
    case Kind::waitForRequest: {
        QString s = methodText(method) + u' ' + url;
        // An unset status is left out, so a request step without one shows just method and url,
        // plus the count of checks if it has some.
        if (expectStatus)
            s += QStringLiteral(" \u2192 ") + QString::number(*expectStatus);
        if (!checks.empty()) {
            const auto n = qsizetype(checks.size());
            s += QStringLiteral(" \u00B7 ")
                + L10n::tr(L10nText::of("{1} checks", n), L10nText::of("проверок: {1}", n));
        }
        return s;
    }
    case Kind::waitForScreen:
        return name;
    case Kind::expectState:
        // The exists check compares with nothing, so a value left in the step is not shown.
        if (op == CheckOp::exists)
            return path + u' ' + checkOpLabel(op);
        return path + u' ' + checkOpLabel(op) + u' ' + value;
    case Kind::expectLog:
        // With level error and text boom this gives "[error] boom"; an empty level leaves the text
        // alone.
        return level.isEmpty() ? text : u'[' + level + QStringLiteral("] ") + text;
    }
    return {};
}

// A test takes its id from newRecordId, while steps and body checks take theirs from newItemId.
E2ETest E2ETest::make(const QString& name)
{
    E2ETest test;
    test.id = newRecordId();
    test.name = name;
    return test;
}

// The first two hints exclude each other, the testID hint depends on the steps, and the last one
// is added in every case, so the list is never empty. A test with a single tap gets test.noChecks,
// test.testID and test.continue, in this order.
std::vector<IdleHint> E2ETest::idleHints() const
{
    std::vector<IdleHint> hints;
    if (steps.empty()) {
        hints.push_back({QStringLiteral("test.empty"),
                         L10n::tr("Add step has three groups: Setup for mocks and links, Actions for taps and typing, "
                                  "Expectations for checks. Or press Record at the top and let the app fill it in.",
                                  "В «Добавить шаг» три группы: Подготовка для подмен и ссылок, Действия для нажатий "
                                  "и ввода, Проверки для проверок. Или нажмите «Запись» вверху, и приложение "
                                  "заполнит тест само.")});
    } else if (std::none_of(steps.begin(), steps.end(), [](const TestStep& s) { return TestStep::isExpectation(s.kind); })) {
        hints.push_back({QStringLiteral("test.noChecks"),
                         L10n::tr("This test has no expectations yet, so it passes as long as nothing crashes. Add "
                                  "Wait for request or Expect state after the main action.",
                                  "В этом тесте ещё нет проверок, поэтому он проходит, пока ничего не падает. "
                                  "Добавьте «Ждать запрос» или «Проверить состояние» после основного действия.")});
    }
    // A separate test and not another else, so it can join the hint about missing checks. With no
    // steps any_of is false.
    if (std::any_of(steps.begin(), steps.end(),
                    [](const TestStep& s) { return s.kind == TestStep::Kind::tap || s.kind == TestStep::Kind::type; })) {
        hints.push_back({QStringLiteral("test.testID"),
                         L10n::tr("Tap and Type find elements by `testID`. If a step says the element is not found, "
                                  "check the `testID` in the app code or on the Layout tab.",
                                  "Нажатие и Ввод текста ищут элементы по `testID`. Если шаг говорит, что элемент не "
                                  "найден, проверьте `testID` в коде приложения или на вкладке Layout.")});
    }
    hints.push_back({QStringLiteral("test.continue"),
                     L10n::tr("Turn on Continue after failure to see every broken step in one run.",
                              "Включите «Продолжать после ошибки», чтобы увидеть все сломанные шаги за один "
                              "запуск.")});
    return hints;
}

// Below one second the fraction is cut off, and from there on one decimal is shown: 999.9 gives
// "999 ms", 1000 gives "1.0 s" and 1540 gives "1.5 s".
QString TestFormat::duration(double ms)
{
    // Callers pass the time between two instants; anything else shows as 0.
    if (!(ms > 0))
        ms = 0;
    // The test above is written as a negation so that NaN, which fails every comparison, also
    // becomes 0. This cap turns infinity into a finite number that can be printed.
    ms = std::min(ms, 1e15);
    if (ms < 1000)
        return QString::number(qint64(ms)) + QStringLiteral(" ms");
    return QString::number(ms / 1000, 'f', 1) + QStringLiteral(" s");
}

// An unfinished run counts as running even if a step has already failed. Once finished, one failed
// result is enough to fail it, and a run without results passes.
StepStatus TestRun::status() const
{
    if (!finished)
        return StepStatus::running;
    return failed() > 0 ? StepStatus::failed : StepStatus::passed;
}

// Results that are neither passed nor failed, such as running ones, are in neither count, so the
// two together can be less than the number of results.
int TestRun::passed() const
{
    return int(std::count_if(results.begin(), results.end(),
                             [](const StepResult& r) { return r.status == StepStatus::passed; }));
}

int TestRun::failed() const
{
    return int(std::count_if(results.begin(), results.end(),
                             [](const StepResult& r) { return r.status == StepStatus::failed; }));
}

} // namespace mirelto
