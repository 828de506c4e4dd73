#pragma once

#include "Printers.h"
#include "json/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mirelto::test {

// Python's answers for each item (see peer.py), in order.
JSONArray pythonAnswers(const QString& op, const JSONArray& items);

// The standard output of a program given bytes on its standard input.
QByteArray programOutput(const QString& program, const QStringList& args, const QByteArray& input);

} // namespace mirelto::test
