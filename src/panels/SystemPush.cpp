/*
 * Delivers a test push to an app in the iOS Simulator or on an Android device by running
 * command-line tools. sendIOS finds the running app from the ps output, writes the payload
 * converted by apns to a temporary file and passes it to simctl. sendAndroid checks for root,
 * turns the payload into string extras with fcmExtras and broadcasts them through adb. Both start
 * their tools through run, which blocks the caller and bounds time and output, and both return an
 * Outcome with a message for the user. The installed Tools are the shared state here, guarded by a
 * mutex.
 */
#include "panels/SystemPush.h"

#include "platform/PlainText.h"
#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"
#include "store/EventRecords.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>
#include <QXmlStreamReader>

#include <algorithm>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace mirelto::SystemPush {

namespace {

const QString separator = QStringLiteral(" · ");

Outcome failure(const QString& text, const QString& target = {})
{
    return {false, text, target};
}

QString cutOffText(const QString& program, int limitMs)
{
    const QString tool = QFileInfo(program).fileName();
    // Rounds up, so a limit of 1500 ms reads as 2 s and one of 500 ms as 1 s, not 0.
    const QString seconds = QString::number((limitMs + 999) / 1000);
    return PL::t(L10nText::of("{1} did not finish within {2} s.", tool, seconds),
                 L10nText::of("{1} не завершился за {2} с.", tool, seconds));
}

// UTF-8 or nothing; a stream cut at the limit loses its last partial character.
std::optional<QString> decoded(QByteArray bytes, bool cut)
{
    // Steps back over continuation bytes (10xxxxxx) to the lead byte and cuts there. For 61 E2 82
    // it passes 82, finds E2 and keeps 61. A complete multi-byte character at the very end is
    // dropped too; a final ASCII byte stays.
    if (cut) {
        qsizetype end = bytes.size();
        qsizetype back = 0;
        while (back < 4 && end - back - 1 >= 0 && (uchar(bytes[end - back - 1]) & 0xC0) == 0x80)
            ++back;
        if (end - back - 1 >= 0 && uchar(bytes[end - back - 1]) >= 0xC0)
            bytes.truncate(end - back - 1);
    }
    // Stateless makes an incomplete sequence at the end an error instead of input held back for a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Keeps kept within outputLimit. cut is set once bytes are dropped and never reset here, so output
// that fits the limit exactly does not count as cut.
void append(QByteArray& kept, bool& cut, const QByteArray& more)
{
    const qsizetype room = outputLimit - kept.size();
    if (more.size() > room) {
        kept += more.left(std::max<qsizetype>(room, 0));
        cut = true;
    } else {
        kept += more;
    }
}

bool executable(const QString& path)
{
    const QFileInfo info(path);
    // Directories usually carry the execute bit as well, hence the isFile test.
    return info.isFile() && info.isExecutable();
}

} // namespace

Tools defaultTools()
{
    Tools tools;
    tools.infoPlist = readInfoPlist;
    tools.temporaryFolder = QDir::tempPath();
    return tools;
}

namespace {
std::mutex toolsMutex;
// Call with toolsMutex held: the returned reference is to the shared value itself.
std::optional<Tools>& installedTools()
{
    static std::optional<Tools> tools;
    return tools;
}
} // namespace

// Returns a copy, so a push already under way keeps its tools when setTools is called meanwhile.
Tools currentTools()
{
    std::lock_guard lock(toolsMutex);
    return installedTools().value_or(defaultTools());
}

// Passing no value brings the defaults back.
void setTools(std::optional<Tools> tools)
{
    std::lock_guard lock(toolsMutex);
    installedTools() = std::move(tools);
}

// Payload keys with a meaning of their own. apns and the plain form of fcmExtras keep them out of
// the custom data.
const QSet<QString>& reserved()
{
    static const QSet<QString> keys{"title", "subtitle", "body", "badge", "sound", "data"};
    return keys;
}

// Reduces a name to lower-case letters and digits for comparison: "My App-2" becomes "myapp2".
// Going through UCS-4 tests a character outside the BMP as a whole, not as two surrogates. A name
// made of punctuation alone becomes empty.
QString normalized(const QString& name)
{
    QString out;
    for (char32_t c : name.toLower().toUcs4())
        if (QChar::isLetterOrNumber(c))
            out += QString::fromUcs4(&c, 1);
    return out;
}

// Built from the clock in milliseconds, so two calls within the same millisecond give the same id.
QString messageID()
{
    return QStringLiteral("mirelto-") + QString::number(QDateTime::currentMSecsSinceEpoch());
}

// A payload that already has aps is returned untouched, without the id. Otherwise
// {"title":"Hi","data":{"x":1}} becomes x at the top level, aps with alert {"title":"Hi"} and
// sound "default", and gcm.message_id.
JSONValue apns(const JSONValue& payload, const QString& id)
{
    if (payload.contains(u"aps"))
        return payload;
    JSONValue result = JSONValue::object();
    for (const auto& [key, value] : payload.toObject()) {
        if (!reserved().contains(key))
            result.insert(key, value);
    }
    // The members of data are lifted to the top level after the payload's own keys, so they win
    // over keys of the same name. Data that is not an object stays under "data".
    if (const JSONValue* data = payload.find(u"data")) {
        if (data->isObject()) {
            for (const auto& [key, value] : data->toObject())
                result.insert(key, value);
        } else {
            result.insert(QStringLiteral("data"), *data);
        }
    }
    JSONValue alert = JSONValue::object();
    for (const char* key : {"title", "subtitle", "body"}) {
        const JSONValue* v = payload.find(QString::fromLatin1(key));
        if (v && v->isString())
            alert.insert(QString::fromLatin1(key), *v);
    }
    JSONValue aps = JSONValue::object();
    // Without any alert text the push is a silent one, and a sound in the payload is ignored.
    if (alert.size() > 0) {
        aps.insert(QStringLiteral("alert"), alert);
        const JSONValue* sound = payload.find(u"sound");
        aps.insert(QStringLiteral("sound"), sound && sound->isString() ? *sound : JSONValue("default"));
    } else {
        aps.insert(QStringLiteral("content-available"), 1);
    }
    if (const JSONValue* badge = payload.find(u"badge"); badge && (badge->isNumber() || badge->isBool()))
        aps.insert(QStringLiteral("badge"), *badge);
    // Inserted after the custom keys, so an aps inside data cannot replace the one built here.
    result.insert(QStringLiteral("aps"), aps);
    // An id supplied in the payload is kept.
    if (!result.contains(u"gcm.message_id"))
        result.insert(QStringLiteral("gcm.message_id"), id);
    return result;
}

// Accepts both the APNs form, with an aps object, and the plain form with title, body and data at
// the top. {"aps":{"alert":"Hi"},"x":1} yields the two id extras, gcm.n.e, the body "Hi" and x as
// "1".
std::vector<std::pair<QString, QString>> fcmExtras(const JSONValue& payload, const QString& id)
{
    std::optional<QString> title;
    std::optional<QString> body;
    if (const JSONValue* t = payload.find(u"title"); t && t->isString())
        title = t->toString();
    if (const JSONValue* b = payload.find(u"body"); b && b->isString())
        body = b->toString();
    // Kept sorted by key, the last write of a key winning.
    JSONValue data = JSONValue::object();
    const JSONValue* aps = payload.find(u"aps");
    if (aps && aps->isObject()) {
        const JSONValue* alert = aps->find(u"alert");
        if (alert && alert->isObject()) {
            const JSONValue* t = alert->find(u"title");
            const JSONValue* b = alert->find(u"body");
            // An alert object decides both texts: one it lacks is cleared even if the payload has
            // it at the top level. An alert string replaces only the body.
            title = t && t->isString() ? std::optional(t->toString()) : std::nullopt;
            body = b && b->isString() ? std::optional(b->toString()) : std::nullopt;
        } else if (alert && alert->isString()) {
            body = alert->toString();
        }
        for (const auto& [key, value] : payload.toObject()) {
            if (key != u"aps")
                data.insert(key, value);
        }
    } else {
        // An aps that is not an object also ends up here and travels as ordinary data, since it is
        // not a reserved key.
        for (const auto& [key, value] : payload.toObject()) {
            if (!reserved().contains(key))
                data.insert(key, value);
        }
        if (const JSONValue* d = payload.find(u"data")) {
            if (d->isObject()) {
                for (const auto& [key, value] : d->toObject())
                    data.insert(key, value);
            } else {
                data.insert(QStringLiteral("data"), *d);
            }
        }
    }
    std::vector<std::pair<QString, QString>> extras{{QStringLiteral("google.message_id"), id},
                                                    {QStringLiteral("from"), QStringLiteral("mirelto")}};
    // Tests presence, not content: an empty title still makes this a notification. With neither
    // text the extras carry data alone.
    if (title || body) {
        extras.emplace_back(QStringLiteral("gcm.n.e"), QStringLiteral("1"));
        if (title)
            extras.emplace_back(QStringLiteral("gcm.notification.title"), *title);
        if (body)
            extras.emplace_back(QStringLiteral("gcm.notification.body"), *body);
    }
    for (const auto& [key, value] : data.toObject())
        extras.emplace_back(key, text(value));
    return extras;
}

// Extras are sent with --es, as strings, so every JSON type needs a text form. Null becomes an
// empty string, and arrays and objects become compact JSON.
QString text(const JSONValue& value)
{
    switch (value.type()) {
    case JSONValue::Type::String:
        return value.toString();
    case JSONValue::Type::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JSONValue::Type::Number:
        return value.numberText();
    case JSONValue::Type::Null:
        return QString();
    case JSONValue::Type::Array:
    case JSONValue::Type::Object:
        return value.minified();
    }
    return value.preview();
}

QString adbCommand(const QString& package, const std::vector<std::pair<QString, QString>>& extras)
{
    QStringList words{QStringLiteral("am"), QStringLiteral("broadcast"), QStringLiteral("-n"),
                      package + QStringLiteral("/com.google.firebase.iid.FirebaseInstanceIdReceiver"),
                      QStringLiteral("-a"), QStringLiteral("com.google.android.c2dm.intent.RECEIVE")};
    for (const auto& [key, value] : extras)
        words << QStringLiteral("--es") << key << value;
    // The device's shell parses this line, so each word is put in single quotes and a quote within
    // it closes, escapes and reopens them: it's becomes 'it'\''s'. An empty value becomes '' and
    // keeps its place; unquoted it would vanish, and --es would take the next word as the value.
    for (QString& w : words)
        w = u'\'' + QString(w).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return words.join(u' ');
}

// Finds the running Simulator apps from their command lines. A path like
// /L/CoreSimulator/Devices/U1/data/Containers/Bundle/Application/B1/Shop.app/Shop gives the udid
// U1 and the bundle folder ending in Shop.app.
std::vector<SimulatorApp> simulatorApps(const QString& psOutput,
                                        const std::function<QVariantMap(const QString&)>& infoPlist)
{
    static const QString devices = QStringLiteral("/CoreSimulator/Devices/");
    static const QString bundles = QStringLiteral("/data/Containers/Bundle/Application/");
    std::vector<SimulatorApp> apps;
    for (const QString& raw : psOutput.split(u'\n')) {
        const QString line = trimBlanks(raw).toString();
        if (line.isEmpty() || !line.contains(devices) || !line.contains(bundles))
            continue;
        // Takes the first ".app/", so a process in an extension inside the bundle leads to the app
        // that contains it. Spaces in the path do no harm, as the line is not split into words.
        const qsizetype app = line.indexOf(QStringLiteral(".app/"));
        if (app < 0)
            continue;
        const qsizetype udidFrom = line.indexOf(devices) + devices.size();
        const qsizetype udidTo = line.indexOf(u'/', udidFrom);
        const QString udid = line.mid(udidFrom, udidTo < 0 ? -1 : udidTo - udidFrom);
        const qsizetype slash = line.indexOf(u'/');
        // Skips a line whose first slash is the one in ".app/", since no absolute path comes
        // before it.
        if (slash < 0 || slash > app)
            continue;
        const QString path = line.mid(slash, app - slash) + QStringLiteral(".app");
        const QVariantMap info = infoPlist ? infoPlist(path) : QVariantMap();
        const QVariant bundle = info.value(QStringLiteral("CFBundleIdentifier"));
        // simctl push needs the bundle identifier, so an app whose property list can't be read or
        // lacks it is left out.
        if (bundle.typeId() != QMetaType::QString)
            continue;
        SimulatorApp found;
        found.udid = udid;
        found.bundle = bundle.toString();
        found.names << QFileInfo(path).fileName().remove(QStringLiteral(".app"));
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            const QVariant v = info.value(QString::fromLatin1(key));
            if (v.typeId() == QMetaType::QString)
                found.names << v.toString();
        }
        // One app can have several processes; it is listed once.
        if (std::find(apps.begin(), apps.end(), found) == apps.end())
            apps.push_back(std::move(found));
    }
    return apps;
}

// Chooses an app in three steps: an equal normalized name, then a name containing the other, then
// the sole running app whatever its name. For the name "Shop", the bundle org.example.shop-app
// gives "shopapp", which is not equal but matches in the second step.
std::optional<SimulatorApp> pick(const std::vector<SimulatorApp>& apps, const QString& appName)
{
    const QString want = normalized(appName);
    const auto candidates = [](const SimulatorApp& app) {
        const qsizetype dot = app.bundle.lastIndexOf(u'.');
        QStringList out{normalized(dot < 0 ? app.bundle : app.bundle.mid(dot + 1))};
        for (const QString& n : app.names)
            out << normalized(n);
        return out;
    };
    // Looks for equal names in all apps before trying partial ones, so "shop" is not lost to a
    // "shopadmin" listed earlier.
    for (const SimulatorApp& app : apps) {
        if (candidates(app).contains(want))
            return app;
    }
    // An empty string is contained in every name, so it must not take part in the partial match.
    if (!want.isEmpty()) {
        for (const SimulatorApp& app : apps) {
            for (const QString& c : candidates(app)) {
                if (!c.isEmpty() && (c.contains(want) || want.contains(c)))
                    return app;
            }
        }
    }
    if (apps.size() == 1)
        return apps.front();
    return std::nullopt;
}

// Picks the line worth showing from a tool's output: the first that mentions an exception or
// error, else the first that is not blank. Text with only blank lines comes back as it is.
QString firstLine(const QString& text)
{
    QStringList lines;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = trimBlanks(raw).toString();
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.isEmpty())
        return text;
    for (const QString& line : lines) {
        // "rror" matches both "Error" and "error".
        if (line.contains(QStringLiteral("Exception")) || line.contains(QStringLiteral("rror")))
            return line;
    }
    return lines.first();
}

// Runs a tool to its end or to the limit. out stays empty if the tool did not start, was cut off
// or wrote something other than UTF-8, so callers test cutOff first and then out. A failed start
// leaves the reason in err.
ToolResult run(const QString& program, const QStringList& args, int limitMs)
{
    ToolResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args);
    if (!process.waitForStarted()) {
        result.err = process.errorString();
        return result;
    }
    QByteArray out;
    QByteArray err;
    bool outCut = false;
    bool errCut = false;
    // Both pipes are drained as the tool writes, so a full one never blocks
    // it, and past the limit what it writes is read and dropped.
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        // Waits in slices of at most 100 ms, so the pipes are emptied regularly and the deadline
        // is checked between slices.
        const bool done = process.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 0, 100)));
        append(out, outCut, process.readAllStandardOutput());
        append(err, errCut, process.readAllStandardError());
        // waitForFinished also returns false for a process that has already ended, so the state is
        // checked too. This comes before the deadline test, so a tool that ends just in time still
        // counts as finished.
        if (done || process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            process.kill();
            // Gives the killed process up to 5 s to end before QProcess is destroyed. The output
            // read so far is not returned.
            process.waitForFinished(5000);
            result.cutOff = true;
            return result;
        }
    }
    append(out, outCut, process.readAllStandardOutput());
    append(err, errCut, process.readAllStandardError());
    result.out = decoded(out, outCut);
    // err stays empty when the tool wrote nothing there, which lets callers fall back to out.
    if (!err.isEmpty())
        result.err = decoded(err, errCut);
    // A crash gives -1, so it can't pass for the success status 0.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Reads the string entries of an app's Info.plist. Input that is not well-formed XML, a binary
// property list included, gives an empty map, and simulatorApps then skips the app.
QVariantMap readInfoPlist(const QString& appPath)
{
    static const QRegularExpression place(
        QStringLiteral("/CoreSimulator/Devices/[^/]+/data/Containers/Bundle/Application/[^/]+/[^/]+\\.app$"));
    // The path was cut out of a ps line, so only a bundle folder of a Simulator device is opened.
    // The pattern accepts ".." as a folder name, hence the separate tests for such steps.
    if (!place.match(appPath).hasMatch() || appPath.contains(QStringLiteral("/../")) ||
        appPath.contains(QStringLiteral("/./")))
        return {};
    QFile file(appPath + QStringLiteral("/Info.plist"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > outputLimit)
        return {};
    QXmlStreamReader xml(file.read(outputLimit));
    QVariantMap map;
    // The top dictionary's keys with string values; nested ones are skipped.
    int depth = 0;
    QString key;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == u"dict") {
                ++depth;
            } else if (depth == 1 && name == u"key") {
                // readElementText also consumes the closing tag, so the loop next sees the value
                // that belongs to this key.
                key = xml.readElementText();
            } else if (depth == 1 && name == u"string" && !key.isEmpty()) {
                map.insert(key, xml.readElementText());
                key.clear();
            } else if (depth == 1) {
                // Another kind of value, such as an array, uses up the key. Otherwise the first
                // string inside the array would be stored as the key's value.
                key.clear();
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"dict") {
            --depth;
        }
    }
    // Discards what was gathered before the error, so a damaged file never gives a partial map.
    if (xml.hasError())
        return {};
    return map;
}

namespace {

// Writes a new file only: an existing one, or a link in its place, is never written through.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    // The mode lets only the owner read the payload, and O_CLOEXEC keeps the descriptor out of the
    // tools started later.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    // A write error may surface only on close, so its result counts as well.
    return ::close(fd) == 0;
}

} // namespace

// Each step ends with its own message if it fails. An outcome carries a target only once an app
// has been chosen.
Outcome sendIOS(const Device& device, const JSONValue& payload, const Tools& tools)
{
    // A missing xcrun is taken to mean that this is not macOS.
    if (!executable(tools.xcrun))
        return failure(PL::t("The iOS Simulator runs only on macOS, so a system push cannot reach it from this computer.",
                             "Симулятор iOS работает только на macOS, поэтому системный пуш отсюда до него не дойдёт."));
    // "command=" prints the full command lines without a header.
    const ToolResult ps = run(tools.ps, {QStringLiteral("-axo"), QStringLiteral("command=")}, tools.limitMs);
    if (ps.cutOff)
        return failure(cutOffText(tools.ps, tools.limitMs));
    if (!ps.out)
        return failure(QStringLiteral("ps failed"));
    const std::vector<SimulatorApp> apps = simulatorApps(*ps.out, tools.infoPlist);
    const std::optional<SimulatorApp> app = pick(apps, device.app);
    const QStringList listArgs{QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                               QStringLiteral("booted")};
    if (!app) {
        // pick accepts a sole app under any name, so apps that are running but unmatched number at
        // least two here.
        if (!apps.empty())
            return failure(PL::t(L10nText::of("Several apps run in the Simulator, none is named like {1}.", device.app),
                                 L10nText::of("В симуляторе запущено несколько приложений, ни одно не называется как {1}.",
                                              device.app)));
        // Asked only when no app was found, to tell a booted Simulator without the app from no
        // booted Simulator.
        const ToolResult booted = run(tools.xcrun, listArgs, tools.limitMs);
        if (booted.cutOff)
            return failure(cutOffText(tools.xcrun, tools.limitMs));
        if (booted.out.value_or(QString()).contains(QStringLiteral("(Booted)")))
            return failure(PL::t(L10nText::of("{1} is not running in the iOS Simulator.", device.app),
                                 L10nText::of("{1} не запущено в симуляторе iOS.", device.app)));
        return failure(PL::t("A system push works in the iOS Simulator. A real iPhone gets pushes only through APNs.",
                             "Системный пуш работает в симуляторе iOS. Настоящий iPhone получает пуши только через APNs."));
    }
    const QString file = QDir(tools.temporaryFolder).filePath(
        QStringLiteral("mirelto-push-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
        QStringLiteral(".apns"));
    const QString id = messageID();
    if (!writeNewFile(file, apns(payload, id).toCompactJson())) {
        // A failed write can leave a partial file behind, and the guard that deletes it is not set
        // up yet.
        QFile::remove(file);
        return failure(PL::t("Could not write the payload file", "Не удалось записать файл payload"));
    }
    // Deletes the payload file on every return from here on. It must stay in scope until simctl
    // has read the file.
    struct Removal {
        QString path;
        ~Removal() { QFile::remove(path); }
    } removal{file};
    const ToolResult push =
        run(tools.xcrun, {QStringLiteral("simctl"), QStringLiteral("push"), app->udid, app->bundle, file}, tools.limitMs);
    // This list only supplies the device name for the target. It is skipped after a cut-off push,
    // and the name then stays "Simulator".
    const ToolResult booted = push.cutOff ? ToolResult() : run(tools.xcrun, listArgs, tools.limitMs);
    QString name = QStringLiteral("Simulator");
    for (const QString& line : booted.out.value_or(QString()).split(u'\n')) {
        if (line.contains(app->udid) && line.contains(QStringLiteral(" ("))) {
            // The name ends at the first " (", so "iPhone 15 (U1) (Booted)" gives "iPhone 15", and
            // "iPhone SE (3rd generation) (U1) (Booted)" gives "iPhone SE".
            name = trimBlanks(QStringView(line).left(line.indexOf(QStringLiteral(" (")))).toString();
            break;
        }
    }
    const QString target = name + separator + app->bundle;
    if (push.cutOff || booted.cutOff)
        return failure(cutOffText(tools.xcrun, tools.limitMs), target);
    if (push.status == 0)
        return {true,
                PL::t("Sent to the Simulator. While the app is open, iOS shows the banner only if the app presents "
                      "notifications in the foreground.",
                      "Отправлено в симулятор. Пока приложение открыто, iOS покажет баннер, только если приложение "
                      "показывает уведомления на переднем плане."),
                target};
    return failure(firstLine(push.err ? *push.err : push.out ? *push.out : QStringLiteral("simctl push failed")),
                   target);
}

// A missing adb, serial or package is reported in that order before any tool is started.
Outcome sendAndroid(const std::optional<QString>& adb, const std::optional<QString>& serial,
                    const std::optional<QString>& package, const JSONValue& payload, int limitMs)
{
    if (!adb)
        return failure(L10n::tr("adb not found", "adb не найден"));
    if (!serial)
        return failure(L10n::tr("No Android device in adb", "В adb нет устройства Android"));
    if (!package)
        return failure(L10n::tr("Could not find the app package", "Не нашел пакет приложения"));
    const QString target = *serial + separator + *package;
    const ToolResult root =
        run(*adb, {QStringLiteral("-s"), *serial, QStringLiteral("shell"), QStringLiteral("id"), QStringLiteral("-u")},
            limitMs);
    if (root.cutOff)
        return failure(cutOffText(*adb, limitMs), target);
    // id -u prints 0 for root, followed by a line break that trimmed removes. Checking first gives
    // the user advice instead of a refused broadcast.
    if (!root.out || root.out->trimmed() != u"0")
        return failure(PL::t("Android lets only root send an FCM message. Use an emulator image without Google Play "
                             "and run adb root.",
                             "Android разрешает отправить FCM-сообщение только от root. Возьмите образ эмулятора без "
                             "Google Play и выполните adb root."),
                       target);
    const QString line = adbCommand(*package, fcmExtras(payload, messageID()));
    // The command goes as a single argument and run uses no local shell, so the quotes from
    // adbCommand reach the device's shell intact.
    const ToolResult sent = run(*adb, {QStringLiteral("-s"), *serial, QStringLiteral("shell"), line}, limitMs);
    if (sent.cutOff)
        return failure(cutOffText(*adb, limitMs), target);
    const QString combined = sent.out.value_or(QString()) + sent.err.value_or(QString());
    // A zero status alone is not taken as success: the text of both streams must also be free of
    // "Exception" and "Error".
    if (sent.status != 0 || combined.contains(QStringLiteral("Exception")) || combined.contains(QStringLiteral("Error")))
        return failure(firstLine(combined.isEmpty() ? QStringLiteral("am broadcast failed") : combined), target);
    return {true, PL::t("Sent to the emulator", "Отправлено в эмулятор"), target};
}

} // namespace mirelto::SystemPush
