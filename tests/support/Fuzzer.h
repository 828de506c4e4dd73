#pragma once

#include "support/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace mirelto::test {

// A libFuzzer binary built with clang from sources of the tree, with the
// include paths and definitions the main build gives `flagsFrom` (a source
// path ending, such as "/src/store/JSONValue.cpp").
struct FuzzerBuild {
    QString name;
    QStringList sources;     // relative to the source folder
    QString flagsFrom;
    // Libraries such as "-lQt6Core", and definitions such as "-DNAME".
    QStringList libraries;
};

// Builds the fuzzer into <build>/fuzz/<name>, compiling only the sources
// that changed since (or all, after a header of src/ changed). Empty, with
// `error` set, on failure.
QString buildFuzzer(const FuzzerBuild& build, QString* error);

// Runs a built fuzzer for `seconds` over a fresh corpus of the seeds; one
// input that takes over 30 s or 4 GiB fails the run.
ProcessResult runFuzzer(const QString& binary, const QList<QByteArray>& seeds, int seconds,
                        const QStringList& extraEnv = {}, int maxLength = 8192);

// A few deterministic damages of a seed: flipped, dropped and repeated bytes.
QByteArray damaged(QByteArray seed, QRandomGenerator& random);

// Feeds a fuzz target every seed and 300 damaged copies of each.
void runCorpus(const QList<QByteArray>& seeds, int (*target)(const uint8_t*, size_t), QRandomGenerator& random);

} // namespace mirelto::test
