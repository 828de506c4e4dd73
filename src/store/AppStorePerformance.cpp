/*
 * Keeps performance samples, render totals and web vitals for each device and emits a change
 * signal when they are updated. Samples come in two ways: takePerf reads them from an app's
 * messages, and during a run begun by startPerf a timer calls sampleNative, which asks the device
 * sampler instead. Once an app has sent native numbers of its own, its id in nativeInApp_ turns
 * the sampler off for that device. Both ways append to the same capped lists, which drop their
 * oldest samples first.
 */
#include "store/AppStore.h"

#include "localisation/L10n.h"
#include "store/IntakeReading.h"

#include <QPointer>
#include <QTimer>

#include <limits>

namespace mirelto {

using Wire::numberIfGiven;

namespace {

template <typename T>
void appendCapped(std::vector<T>& list, T sample, qsizetype cap)
{
    // With a cap of 3 and a fourth sample pushed, end() - 3 points at the second element, so just
    // the first is erased. The size check has to guard the erase, since in a shorter list end() -
    // cap would lie before begin().
    list.push_back(std::move(sample));
    if (qsizetype(list.size()) > cap)
        list.erase(list.begin(), list.end() - cap);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed: the maximum plus 1 stays at the maximum, the minimum plus -1 at the
    // minimum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

void AppStore::takePerf(const QUuid& device, const JSONValue& message)
{
    const QDateTime when = date(message.find(u"ts"));
    bool perfTouched = false;

    // The presence of jsFps decides whether there is a JS sample at all; without it the other JS
    // fields are ignored. Absent heapUsed and domNodes stay unset instead of becoming 0.
    if (message.contains(u"jsFps")) {
        PerfJS sample;
        sample.date = when;
        sample.jsFps = Wire::number(message, u"jsFps", 0);
        sample.jsLag = Wire::number(message, u"jsLag", 0);
        sample.commits = Wire::number(message, u"commits", 0);
        sample.renderMs = Wire::number(message, u"renderMs", 0);
        if (auto heap = numberIfGiven(message.find(u"heapUsed")))
            sample.heapMB = *heap / 1048576.0;
        sample.domNodes = numberIfGiven(message.find(u"domNodes"));
        appendCapped(perfJS_[device], std::move(sample), perfCap);
        perfTouched = true;
    }

    if (const JSONValue* native = message.find(u"native"); native && native->isObject()) {
        nativeInApp_.insert(device);
        const QString note = L10n::tr("Measured inside the app by the native module.",
                                      "Замеры изнутри приложения, нативным модулем.");
        if (perfNote_ != note) {
            perfNote_ = note;
            Q_EMIT perfNoteChanged();
        }
        PerfNative sample;
        sample.date = when;
        sample.cpu = numberIfGiven(native->find(u"cpu"));
        sample.ramMB = numberIfGiven(native->find(u"ramMB"));
        sample.uiFps = numberIfGiven(native->find(u"uiFps"));
        sample.janky = numberIfGiven(native->find(u"janky"));
        sample.views = numberIfGiven(native->find(u"views"));
        sample.layers = numberIfGiven(native->find(u"layers"));
        sample.threads = numberIfGiven(native->find(u"threads"));
        sample.maxFps = numberIfGiven(native->find(u"maxFps"));
        sample.fromApp = true;
        appendCapped(perfNative_[device], std::move(sample), perfCap);
        perfTouched = true;
    }

    if (perfTouched)
        Q_EMIT perfChanged(device);

    const std::optional<JSONArray> renders = detail::objectList(message.find(u"renders"));
    if (!renders || renders->empty())
        return;
    std::map<QString, RenderStat>* totals = nullptr;
    for (const JSONValue& element : *renders) {
        const std::optional<QString> name = Wire::textIfGiven(element.find(u"name"));
        if (!name)
            continue;
        // Fetched at the first named element, so a list without usable names neither creates an
        // entry for the device nor emits the signal below.
        if (!totals)
            totals = &renderStats_[device];
        auto it = totals->find(*name);
        if (it == totals->end()) {
            // Totals take no further names once full; those already counted go on.
            if (qsizetype(totals->size()) >= renderStatsPerDevice)
                continue;
            it = totals->emplace(*name, RenderStat{*name, 0, 0}).first;
        }
        it->second.count = saturatingAdd(it->second.count, Wire::integer(element, u"count", 0));
        it->second.ms += Wire::number(element, u"ms", 0);
    }
    if (totals)
        Q_EMIT renderStatsChanged(device);
}

void AppStore::resetRenderStats()
{
    const std::optional<Device> focus = focusDevice();
    if (!focus)
        return;
    renderStats_[focus->id] = {};
    Q_EMIT renderStatsChanged(focus->id);
}

void AppStore::startPerf()
{
    const std::optional<Device> focus = focusDevice();
    if (!focus)
        return;
    // One device is measured at a time, so a run on another one is stopped first. A repeated call
    // for the same device keeps its timer and sends perf.start again.
    if (perfDevice_ != focus->id)
        stopPerf();
    perfDevice_ = focus->id;
    if (!perfNote_.isEmpty()) {
        perfNote_.clear();
        Q_EMIT perfNoteChanged();
    }
    if (deviceSampler_)
        deviceSampler_->reset(focus->id);
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("perf.start")}}), focus->id);
    if (!perfTimer_) {
        perfTimer_ = new QTimer(this);
        perfTimer_->setInterval(1000);
        connect(perfTimer_, &QTimer::timeout, this, &AppStore::sampleNative);
        perfTimer_->start();
    }
}

void AppStore::stopPerf()
{
    if (perfDevice_)
        send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("perf.stop")}}), *perfDevice_);
    delete perfTimer_;
    perfTimer_ = nullptr;
    perfDevice_.reset();
}

void AppStore::sampleNative()
{
    // Ticks that arrive while an earlier request is still under way are dropped, not queued.
    if (sampling_ || !deviceSampler_ || !perfDevice_ || nativeInApp_.count(*perfDevice_))
        return;
    const QUuid id = *perfDevice_;
    const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) { return d.id == id; });
    if (it == devices_.end() || !it->connected || it->sdk == u"web" || it->platform.toLower() == u"web")
        return;
    sampling_ = true;
    // The id is captured because perfDevice_ may have changed by the time the answer comes; the
    // sample still goes to the device it was taken from.
    deviceSampler_->sample(*it, [store = QPointer<AppStore>(this), id](const DeviceSampler::Result& result) {
        if (!store)
            return;
        store->sampling_ = false;
        if (store->perfNote_ != result.note) {
            store->perfNote_ = result.note;
            Q_EMIT store->perfNoteChanged();
        }
        // A result with only janky or threads updates the note above but adds no sample.
        if (!result.cpu && !result.ramMB && !result.uiFps)
            return;
        PerfNative sample;
        sample.date = QDateTime::currentDateTime();
        sample.cpu = result.cpu;
        sample.ramMB = result.ramMB;
        sample.uiFps = result.uiFps;
        sample.janky = result.janky;
        sample.threads = result.threads;
        appendCapped(store->perfNative_[id], std::move(sample), perfCap);
        Q_EMIT store->perfChanged(id);
    });
}

void AppStore::takeVitals(const QUuid& device, const JSONValue& message)
{
    vitals_.insert_or_assign(device, WebVitals::from(message));
    Q_EMIT vitalsChanged(device);
}

} // namespace mirelto
