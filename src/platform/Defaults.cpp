/*
 * Keeps typed settings in an in-memory map and mirrors them to one JSON file. Reads answer from
 * the map alone, while a change first rereads the file if its time or size has moved, then edits
 * the map and rewrites the whole file. The process-wide store sits in a slot with its own mutex;
 * each store guards its map, file stamp and notice with mutex_. Functions ending in Locked expect
 * mutex_ to be held, and as it is not recursive they must not call the public methods that take
 * it.
 */
#include "platform/Defaults.h"

#include "platform/Files.h"
#include "json/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>


#include <cmath>

namespace mirelto {

namespace {

std::shared_ptr<Defaults>& standardSlot()
{
    static std::shared_ptr<Defaults> slot;
    return slot;
}

std::mutex& standardMutex()
{
    static std::mutex m;
    return m;
}

void appendEscaped(QByteArray& out, const QByteArray& utf8)
{
    out += '"';
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

// Whole values below 2^53 in magnitude print as integers, so 3.0 gives 3 and not an exponent form.
// Others get 17 significant digits, enough for a double to read back as the same value. JSON has
// no infinity or NaN, hence the 0.
QByteArray formatNumber(double v)
{
    if (!std::isfinite(v))
        return "0";
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
        return QByteArray::number(qint64(v));
    return QByteArray::number(v, 'g', 17);
}

} // namespace

Defaults::Defaults(QString path)
    : path_(std::move(path))
{
    std::lock_guard lock(mutex_);
    loadLocked();
}

QString Defaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/MirelTo/defaults.json");
}

// The reference does not share ownership: it stays valid only while the slot, or another holder of
// the pointer, keeps that store.
Defaults& Defaults::standard()
{
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot)
        slot = std::make_shared<Defaults>(standardPath());
    return *slot;
}

// Passing null empties the slot, so the next standard() builds the file-backed store again.
void Defaults::setStandard(std::shared_ptr<Defaults> store)
{
    std::lock_guard lock(standardMutex());
    standardSlot() = std::move(store);
}

void Defaults::loadLocked()
{
    values_.clear();
    if (path_.isEmpty())
        return;
    QFileInfo info(path_);
    // The stamp is taken before the content is read, so a write that lands in between shows up as
    // a difference at the next refresh.
    loadedStamp_ = info.exists() ? info.lastModified() : QDateTime();
    loadedSize_ = info.exists() ? info.size() : -1;
    if (!info.exists())
        return;
    // Far above what settings hold; a larger file is not read into memory.
    constexpr qint64 maxSettingsBytes = 32 << 20;
    if (info.size() > maxSettingsBytes) {
        const QString aside = Files::setAside(path_);
        notice_ = QStringLiteral("The settings file was too large to read and was moved to %1").arg(aside);
        return;
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        notice_ = QStringLiteral("Could not read %1: %2").arg(path_, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const JSONParseResult parsed = JSONValue::parseUtf8(bytes);
    if (!parsed || !parsed.value->isObject()) {
        const QString aside = Files::setAside(path_);
        notice_ = QStringLiteral("The settings file could not be read and was moved to %1").arg(aside);
        return;
    }
    for (const auto& [key, v] : parsed.value->toObject()) {
        if (v.isString()) {
            values_[key] = v.toString();
        } else if (v.isBool()) {
            values_[key] = v.toBool();
        } else if (v.isNumber()) {
            values_[key] = v.toDouble();
        } else if (v.isObject()) {
            // Bytes are stored as an object to tell them from plain strings: {"data": "aGk="}
            // loads as the two bytes "hi". Values of other shapes are skipped.
            const JSONValue* b64 = v.find(u"data");
            if (b64 && b64->isString())
                values_[key] = QByteArray::fromBase64(b64->toString().toUtf8());
        }
    }
}

// A missing file counts as an invalid time and size -1, so its deletion or first appearance also
// triggers a load. Size is compared as well because two writes can fall within one tick of the
// file time.
void Defaults::refreshLocked()
{
    if (path_.isEmpty())
        return;
    QFileInfo info(path_);
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (stamp != loadedStamp_ || size != loadedSize_)
        loadLocked();
}

void Defaults::saveLocked()
{
    if (path_.isEmpty())
        return;
    QByteArray out = "{";
    bool first = true;
    for (const auto& [key, value] : values_) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        appendEscaped(out, key.toUtf8());
        out += ": ";
        if (auto s = std::get_if<QString>(&value))
            appendEscaped(out, s->toUtf8());
        else if (auto d = std::get_if<double>(&value))
            out += formatNumber(*d);
        else if (auto b = std::get_if<bool>(&value))
            out += *b ? "true" : "false";
        else if (auto data = std::get_if<QByteArray>(&value))
            out += "{\"data\": \"" + data->toBase64() + "\"}";
    }
    // With no values `first` is still true and the text is just {} and a newline.
    out += first ? "}\n" : "\n}\n";

    QString error;
    if (!Files::writeAtomically(path_, out, &error, QFile::ReadOwner | QFile::WriteOwner)) {
        notice_ = QStringLiteral("Could not save the settings: %1").arg(error);
        return;
    }
    // Records the store's own write, so that the next refresh does not take it for a foreign one
    // and load again. After a failed write the old stamp stays and the new values live on in
    // memory.
    QFileInfo info(path_);
    loadedStamp_ = info.lastModified();
    loadedSize_ = info.size();
}

std::optional<Defaults::Value> Defaults::value(const QString& key) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

// Matches the held alternative exactly and converts nothing: a stored "5" is absent when read as a
// number.
template <typename T>
static std::optional<T> typed(const std::optional<Defaults::Value>& v)
{
    if (!v)
        return std::nullopt;
    if (auto p = std::get_if<T>(&*v))
        return *p;
    return std::nullopt;
}

std::optional<QString> Defaults::string(const QString& key) const { return typed<QString>(value(key)); }
std::optional<double> Defaults::number(const QString& key) const { return typed<double>(value(key)); }
std::optional<bool> Defaults::boolean(const QString& key) const { return typed<bool>(value(key)); }
std::optional<QByteArray> Defaults::data(const QString& key) const { return typed<QByteArray>(value(key)); }

bool Defaults::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

QStringList Defaults::keys() const
{
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const auto& kv : values_)
        out << kv.first;
    return out;
}

void Defaults::set(const QString& key, const Value& value)
{
    std::lock_guard lock(mutex_);
    // The save rewrites every key, so keys another process added since the last load must be
    // merged in first or they would be lost.
    refreshLocked();
    // Stores the same 0 that formatNumber would write, so memory and file agree.
    if (auto d = std::get_if<double>(&value); d && !std::isfinite(*d))
        values_[key] = 0.0;
    else
        values_[key] = value;
    saveLocked();
}

void Defaults::setString(const QString& key, const QString& value) { set(key, Value(value)); }
void Defaults::setNumber(const QString& key, double value) { set(key, Value(value)); }
void Defaults::setBool(const QString& key, bool value) { set(key, Value(value)); }
void Defaults::setData(const QString& key, const QByteArray& value) { set(key, Value(value)); }

void Defaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    refreshLocked();
    // Removing an absent key leaves the file untouched.
    if (values_.erase(key))
        saveLocked();
}

void Defaults::reload()
{
    std::lock_guard lock(mutex_);
    refreshLocked();
}

QString Defaults::notice() const
{
    std::lock_guard lock(mutex_);
    return notice_;
}

} // namespace mirelto
