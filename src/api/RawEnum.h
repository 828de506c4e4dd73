#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace mirelto {

// The text raw values of an enumeration whose cases are numbered 0, 1, 2…
// in declaration order. Specialise with `static constexpr std::array names`.
template <typename E>
struct RawValues;

template <typename E>
QString rawValue(E value)
{
    return QLatin1StringView(RawValues<E>::names[size_t(value)]);
}

// The case whose raw value is exactly `text` (case matters); none otherwise.
template <typename E>
std::optional<E> fromRaw(QStringView text)
{
    for (size_t i = 0; i < RawValues<E>::names.size(); ++i)
        if (text == QLatin1StringView(RawValues<E>::names[i]))
            return E(i);
    return std::nullopt;
}

// Every case, in declaration order.
template <typename E>
std::vector<E> allCases()
{
    std::vector<E> out;
    for (size_t i = 0; i < RawValues<E>::names.size(); ++i)
        out.push_back(E(i));
    return out;
}

} // namespace mirelto
