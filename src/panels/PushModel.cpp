/*
 * Holds the payload and link being edited and sends them to the focused app through the store.
 * send() has two routes: the handler route knows its outcome at once, while the system route
 * reports later through a callback and keeps sending_ set until then. Both end in note_ and
 * changed(). Sent payloads and opened links are kept in the defaults as one joined text each,
 * newest first and without repeats, and are read back on each call.
 */
#include "panels/PushModel.h"

#include "platform/PlainText.h"
#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "panels/SystemPush.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace mirelto {

namespace {

// Stored payloads can span several lines, so the history is joined with a control character that
// JSON does not allow unescaped.
const QChar recordSeparator(0x1E);

} // namespace

const QString& PushModel::titleBodyAndData()
{
    static const QString text = QStringLiteral("{\n"
                                               "  \"title\": \"Order shipped\",\n"
                                               "  \"body\": \"Your order #1042 is on its way\",\n"
                                               "  \"data\": { \"screen\": \"Order\", \"id\": 1042 }\n"
                                               "}");
    return text;
}

const QString& PushModel::apnsWithAps()
{
    static const QString text = QStringLiteral(
        "{\n"
        "  \"aps\": {\n"
        "    \"alert\": { \"title\": \"Order shipped\", \"body\": \"Your order #1042 is on its way\" },\n"
        "    \"sound\": \"default\",\n"
        "    \"badge\": 1\n"
        "  },\n"
        "  \"screen\": \"Order\",\n"
        "  \"id\": 1042\n"
        "}");
    return text;
}

PushModel::PushModel(AppStore& store, Defaults& defaults, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults), focus_(new FocusWatch(store, this)),
      payload_(titleBodyAndData())
{
    connect(focus_, &FocusWatch::changed, this, &PushModel::focusChanged);
    connect(&store_, &AppStore::pushSamplesChanged, this, [this](const QUuid& device) {
        // Samples of other devices are ignored; with no focus the empty id equals no device.
        if (focus_->id() == device)
            Q_EMIT focusChanged();
    });
}

PushModel::Mode PushModel::mode() const
{
    return defaults_.string(modeKey) == u"system" ? Mode::system : Mode::handler;
}

void PushModel::setMode(Mode mode)
{
    defaults_.setString(modeKey, mode == Mode::system ? QStringLiteral("system") : QStringLiteral("handler"));
    // The old note and target belong to a push sent before the switch, so they go.
    clearResult();
    Q_EMIT changed();
}

void PushModel::clearResult()
{
    note_.reset();
    target_.clear();
}

void PushModel::use(const QString& payload)
{
    payload_ = payload;
    clearResult();
    Q_EMIT changed();
}

bool PushModel::connected() const
{
    return focus_->connected();
}

void PushModel::send()
{
    // Remembered before sending, so a payload that fails to go out is still in the history.
    remember(payload_);
    clearResult();
    if (mode() == Mode::system) {
        // Set and announced before the call, so that an outcome delivered during the call is not
        // overwritten afterwards.
        sending_ = true;
        Q_EMIT changed();
        // The outcome may come after the model is destroyed. The pointer is null by then and the
        // callback does nothing.
        QPointer<PushModel> self(this);
        store_.sendSystemPush(payload_, [self](const SystemPush::Outcome& outcome) {
            if (!self)
                return;
            self->sending_ = false;
            self->note_ = Note{outcome.ok, outcome.text};
            self->target_ = outcome.target;
            Q_EMIT self->changed();
        });
        return;
    }
    // sendPush() returns an error text, or nothing when it has none to report.
    if (const std::optional<QString> error = store_.sendPush(payload_))
        note_ = Note{false, *error};
    else
        note_ = Note{true, L10n::tr("Sent. The result shows up in Logs.", "Отправлено. Результат появится в логах.")};
    Q_EMIT changed();
}

QStringList PushModel::history() const
{
    // Empty parts are skipped, so an unset value gives an empty list and not one blank entry.
    return defaults_.string(historyKey).value_or(QString()).split(recordSeparator, Qt::SkipEmptyParts);
}

void PushModel::remember(const QString& payload)
{
    const QString t = payload.trimmed();
    const std::optional<JSONValue> parsed = JSONValue::parse(t);
    // Only a JSON object enters the history; other text is still sent but not kept.
    if (!parsed || !parsed->isObject())
        return;
    // The new text goes first and its older copy is left out, so sending it again moves it to the
    // top. With ten others stored the list grows to eleven, and the cut to historyLimit drops the
    // oldest.
    QStringList kept{t};
    for (const QString& old : history()) {
        if (old != t)
            kept << old;
    }
    defaults_.setString(historyKey, kept.mid(0, historyLimit).join(recordSeparator));
    Q_EMIT historyChanged();
}

QString PushModel::summary(const QString& payload)
{
    QStringList pieces;
    qsizetype from = 0;
    // The end of the text counts as a line break, so the last line is taken too. Empty lines add
    // no piece: "a", an empty line and "b" give "a b".
    for (qsizetype i = 0; i <= payload.size(); ++i) {
        if (i == payload.size() || isLineBreak(payload[i])) {
            if (i > from)
                pieces << trimBlanks(QStringView(payload).mid(from, i - from)).toString();
            from = i + 1;
        }
    }
    const QString line = pieces.join(u' ');
    // Counting graphemes keeps an emoji or a letter with combining marks whole at the cut.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == 60) {
            const qsizetype end = graphemes.position();
            // A line of exactly 60 characters is returned whole; one of 61 gives its first 60 and
            // an ellipsis.
            if (end < line.size())
                return line.left(end) + QChar(0x2026);
            break;
        }
    }
    return line;
}

void PushModel::setUrl(const QString& url)
{
    if (url_ == url)
        return;
    url_ = url;
    Q_EMIT urlChanged();
}

bool PushModel::canOpen() const
{
    return connected() && !trimBlanks(url_).isEmpty();
}

QStringList PushModel::links() const
{
    return defaults_.string(linksKey).value_or(QString()).split(u'\n', Qt::SkipEmptyParts);
}

void PushModel::open(const QString& link)
{
    const QString t = trimBlanks(link).toString();
    if (t.isEmpty())
        return;
    store_.openDeepLink(t);
    // The field takes the trimmed link, the same text that was opened and is stored.
    setUrl(t);
    QStringList kept{t};
    for (const QString& old : links()) {
        if (old != t)
            kept << old;
    }
    defaults_.setString(linksKey, kept.mid(0, linksLimit).join(u'\n'));
    Q_EMIT linksChanged();
}

// Returns a copy, so the result stays as it is when the store's samples change.
std::vector<PushSample> PushModel::samples() const
{
    if (const std::optional<QUuid> id = focus_->id()) {
        if (auto it = store_.pushSamples().find(*id); it != store_.pushSamples().end())
            return it->second;
    }
    return {};
}

} // namespace mirelto
