// The strength estimate runs on every keystroke of a new password.

#include "service/PasswordStrength.h"

#include "support/BenchMain.h"

namespace {

QString sample(qsizetype length)
{
    // Steps of 37 modulo 90 pass through all 90 characters from '!' to 'z' before any comes again,
    // as 37 and 90 share no factor: the text begins with !, F, k, 6.
    QString text;
    for (qsizetype i = 0; text.size() < length; ++i)
        text += QChar(char16_t(u'!' + (i * 37) % 90));
    return text.left(length);
}

void evaluate(benchmark::State& state)
{
    const QString password = sample(state.range(0));
    const QStringList context = {QStringLiteral("ada"), QStringLiteral("mirelto"), QStringLiteral("lovelace")};
    for (auto _ : state)
        benchmark::DoNotOptimize(mirelto::PasswordStrength::evaluate(password, context));
}
BENCHMARK(evaluate)->Arg(128)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace
