#pragma once

#include "json/JSONValue.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace mirelto::test {

// The release key of the updater tests: a fixed seed, so runs are repeatable.
inline const char* const releaseSeed = "1111111111111111111111111111111111111111111111111111111111111111";

// A release archive as update_archive.py builds and signs it.
struct UpdateArchive {
    QByteArray bytes;
    QString sha256;
    QString signature;
    QString publicKey;
};

// `spec` as update_archive.py reads it; "seed" and "version" default to the
// test key and 2.4.0. The archive is written into `folder`.
inline UpdateArchive updateArchive(const JSONValue& spec, const QString& folder)
{
    JSONValue full = spec;
    const QString path = folder + QStringLiteral("/built.zip");
    full.insert(QStringLiteral("zip"), path);
    if (!full.contains(u"seed"))
        full.insert(QStringLiteral("seed"), QString::fromLatin1(releaseSeed));
    if (!full.contains(u"version"))
        full.insert(QStringLiteral("version"), QStringLiteral("2.4.0"));
    const ProcessResult done = run(QStringLiteral("python3"),
                                   {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/support/update_archive.py")}, 30000,
                                   full.toCompactJson());
    EXPECT_EQ(done.exitCode, 0) << done.err.constData();
    const JSONValue out = JSONValue::parseUtf8(done.out).value.value_or(JSONValue());
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return {file.readAll(), out.value(u"sha256").toString(), out.value(u"signature").toString(),
            out.value(u"publicKey").toString()};
}

// One file entry of an archive spec.
inline JSONValue archiveFile(const QString& name, const QString& data, int mode = 0644)
{
    return JSONValue::object({{QStringLiteral("name"), name}, {QStringLiteral("data"), data}, {QStringLiteral("mode"), mode}});
}

// A symbolic link entry.
inline JSONValue archiveLink(const QString& name, const QString& target)
{
    return JSONValue::object({{QStringLiteral("name"), name}, {QStringLiteral("link"), target}});
}

// A stand-in program: started, it leaves "started-<build>" beside its folder.
inline QByteArray standInProgram(const QByteArray& build)
{
    return "#!/bin/sh\necho " + build + " > \"$(dirname \"$0\")/../started-" + build + "\"\n";
}

// A build of ours as a release archive holds it, in `folder`.
inline JSONArray archiveBuild(const QString& folder, const QByteArray& name)
{
    return {archiveFile(folder + QStringLiteral("/.mirelto-install"), QString()),
            archiveFile(folder + QStringLiteral("/mirelto"), QString::fromUtf8(standInProgram(name)), 0755),
            archiveFile(folder + QStringLiteral("/version.txt"), QString::fromUtf8(name))};
}

} // namespace mirelto::test
