/*
 * Turns loosely structured JSON from an app into push samples and web vitals. Wrongly shaped
 * sample elements and metrics are skipped, so one bad entry does not cost the others. Sample
 * payloads pass through the pretty printer, whose null string signals a failed write. A sample
 * without a usable name takes one from its payload, so the payload has to be settled first.
 */
#include "store/PushSamples.h"

#include "store/Wire.h"

#include <QTextBoundaryFinder>

namespace mirelto {

namespace {

QString prettyText(const JSONValue& value)
{
    JSONWriteOptions o;
    o.pretty = true;
    const JSONWriteResult r = value.write(o);
    return r.ok ? QString::fromUtf8(r.bytes) : QString();
}

QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Counts user-perceived characters, so an emoji made of several code units is not split. A
    // shorter text comes back whole.
    for (int i = 0; i < count; ++i)
        if (finder.toNextBoundary() == -1)
            return text;
    return text.left(finder.position());
}

} // namespace

QString PushSample::pretty(const QString& text)
{
    const JSONParseResult r = JSONValue::parseUtf8(text.toUtf8());
    if (!r)
        return text;
    const QString out = prettyText(*r.value);
    return out.isNull() ? text : out;
}

std::vector<PushSample> PushSample::list(const JSONValue* value)
{
    std::vector<PushSample> samples;
    if (!value || !value->isArray())
        return samples;
    for (const JSONValue& element : value->toArray()) {
        if (!element.isObject())
            continue;
        QString name;
        // The title is tried only when name is absent or not a string. An empty name does not fall
        // through to it but is replaced from the payload below.
        if (const JSONValue* n = element.find(u"name"); n && n->isString())
            name = n->toString();
        else if (const JSONValue* t = element.find(u"title"); t && t->isString())
            name = t->toString();
        const JSONValue* p = element.find(u"payload");
        if (!p)
            continue;
        QString payload;
        // A string payload is kept even when it is not JSON, whereas numbers, booleans and null
        // drop the sample.
        if (p->isString()) {
            payload = pretty(p->toString());
        } else if (p->isObject() || p->isArray()) {
            payload = prettyText(*p);
            if (payload.isNull())
                continue;
        } else {
            continue;
        }
        if (name.isEmpty())
            name = firstCharacters(payload, 40);
        samples.push_back(PushSample { name, payload });
    }
    return samples;
}

WebVitals WebVitals::from(const JSONValue& message)
{
    WebVitals v;
    if (const JSONValue* metrics = message.find(u"metrics"); metrics && metrics->isObject()) {
        for (const auto& [name, metric] : metrics->toObject()) {
            if (!metric.isObject())
                continue;
            v.metrics[name] = WebVital { Wire::number(metric, u"value", 0), Wire::text(metric, u"rating"),
                                         Wire::text(metric, u"target") };
        }
    }
    v.longTasks = Wire::integer(message, u"longTasks", 0);
    v.longTaskMs = Wire::number(message, u"longTaskMs", 0);
    v.interactions = Wire::integer(message, u"interactions", 0);
    v.url = Wire::text(message, u"url");
    v.date = Wire::date(message, u"ts");
    return v;
}

} // namespace mirelto
