#pragma once

#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace mirelto {

// A text as written at its call site: the literal with "{1}", "{2}"… where
// values were interpolated, and the texts of those values.
struct L10nText {
    QString templ;
    QStringList args;

    L10nText() = default;
    L10nText(const char* literal) : templ(QString::fromUtf8(literal)) {}
    L10nText(const QString& literal) : templ(literal) {}
    L10nText(QString t, QStringList a) : templ(std::move(t)), args(std::move(a)) {}

    // Builds a text left to right from literal segments and values.
    class Interpolation {
    public:
        Interpolation& appendLiteral(const QString& segment)
        {
            templ_ += segment;
            return *this;
        }
        Interpolation& appendInterpolation(const QString& value);
        Interpolation& appendInterpolation(const char* value) { return appendInterpolation(QString::fromUtf8(value)); }
        template <std::integral T>
            requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        Interpolation& appendInterpolation(T value)
        {
            return appendInterpolation(QString::number(value));
        }
        Interpolation& appendInterpolation(double value);
        L10nText build() const { return L10nText(templ_, args_); }
        operator L10nText() const { return build(); }

    private:
        QString templ_;
        QStringList args_;
    };

    // A template whose placeholders are already written, with its values:
    // L10nText::of("Showing the {1} largest of {2} files", n, total).
    template <typename... Args>
    static L10nText of(const char* templ, Args&&... values)
    {
        L10nText t(QString::fromUtf8(templ));
        (t.args.append(text(std::forward<Args>(values))), ...);
        return t;
    }

    // The standard textual form of an interpolated value.
    static QString text(const QString& v) { return v; }
    static QString text(const char* v) { return QString::fromUtf8(v); }
    static QString text(double v);
    template <std::integral T>
        requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    static QString text(T v)
    {
        return QString::number(v);
    }
};

struct L10nLanguage {
    QString code;
    QString name;
};

// The interface language and the lookup of every visible text.
namespace L10n {

// The interface language, worked out once per process.
QString lang();
const std::vector<L10nLanguage>& languages();
// The best interface language for the system's preferred languages.
QString systemLanguage();
// Arabic lays the interface out right to left; every other language left to right.
Qt::LayoutDirection layoutDirection(const QString& lang);

// The text in the interface language.
QString tr(const L10nText& en, const L10nText& ru);
// The same lookup in a given language, for engines that take the language as
// an argument.
QString tr(const QString& lang, const L10nText& en, const L10nText& ru);

// The pieces of the lookup, pure, for the few callers that need them.
QString systemLanguage(const QStringList& preferred);
QString chooseLanguage(const std::optional<QString>& stored, const QStringList& preferred);
bool isLanguage(const QString& code);
QString fill(QString text, const QStringList& args);

// Fixes the interface language before its first use; for tests only.
void setLanguageForTesting(const QString& code);

} // namespace L10n

} // namespace mirelto
