#pragma once

#include "localisation/L10n.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace mirelto {

// One key of a feature table: the English template and its ten translations,
// in the order of the table's language list.
struct FeatureEntry {
    const char* key;
    std::array<const char*, 10> values;
};

using FeatureTable = QHash<QString, QStringList>;

namespace FeatureStrings {
// Builds a lookup table from the constant entries of a feature area.
FeatureTable build(const std::vector<FeatureEntry>& entries);
// The lookup shared by the four feature areas, in a given language.
QString lookup(const QString& lang, const FeatureTable& table, const QStringList& order,
               const L10nText& en, const L10nText& ru);
} // namespace FeatureStrings

// Backend section and utilities.
namespace BackendStrings {
const QStringList& order();
const std::vector<FeatureEntry>& entries();
const FeatureTable& table();
} // namespace BackendStrings

// Web mode; uses BackendStrings::order().
namespace WebStrings {
const std::vector<FeatureEntry>& entries();
const FeatureTable& table();
} // namespace WebStrings

// Push panel and system push.
namespace PushStrings {
const QStringList& order();
const std::vector<FeatureEntry>& entries();
const FeatureTable& table();
} // namespace PushStrings

// Model-code generator.
namespace ModelStrings {
const QStringList& order();
const std::vector<FeatureEntry>& entries();
const FeatureTable& table();
} // namespace ModelStrings

namespace BL {
QString t(const L10nText& en, const L10nText& ru);
// The same lookup in a given language.
QString t(const QString& lang, const L10nText& en, const L10nText& ru);
} // namespace BL
namespace WL { QString t(const L10nText& en, const L10nText& ru); }
namespace PL { QString t(const L10nText& en, const L10nText& ru); }
namespace ML { QString t(const L10nText& en, const L10nText& ru); }

} // namespace mirelto
