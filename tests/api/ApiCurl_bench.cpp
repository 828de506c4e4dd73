// Parsing a pasted cURL command with a large --data-raw body, as the request
// URL field does when the pasted text starts with "curl".

#include "api/ApiCurl.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirelto;

// A browser's "Copy as cURL" of a POST with a JSON body of about `bytes`;
// with `accents`, every record also holds non-ASCII text and an emoji.
QString command(qsizetype bytes, bool accents)
{
    QString body = QStringLiteral("[");
    for (int i = 0; body.size() < bytes; ++i)
        body += QStringLiteral(R"({"id":%1,"title":"%2","it's":true},)")
                    .arg(i)
                    .arg(accents ? QStringLiteral("Caf\u00e9 cr\u00e8me \U0001F600 %1").arg(i) : QStringLiteral("Item %1").arg(i));
    body += QStringLiteral("{}]");
    body.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("curl 'https://api.example.test/v1/items?page=2' \\\n"
                          "  -H 'accept: application/json' \\\n"
                          "  -H 'content-type: application/json' \\\n"
                          "  -H 'authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.x' \\\n"
                          "  --data-raw '")
        + body + QStringLiteral("' \\\n  --compressed");
}

void parse(benchmark::State& state, bool accents)
{
    const QString text = command(1 << 20, accents);
    for (auto _ : state) {
        std::optional<ApiRequest> r = ApiCurl::parse(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_ParsePastedCommand1MB(benchmark::State& state) { parse(state, false); }
void BM_ParsePastedCommand1MBWithAccents(benchmark::State& state) { parse(state, true); }

BENCHMARK(BM_ParsePastedCommand1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePastedCommand1MBWithAccents)->Unit(benchmark::kMillisecond);

} // namespace

