/*
 * Splits JSON keys into words and joins them again as class or property names, and holds the word
 * sets that such names can be checked against. words() sends ASCII keys to a scan over code units
 * and other keys through grapheme clusters, with the same split rules in both. typeName() and
 * propertyName() build on words() and then repair an empty result or a leading number. singular()
 * works on the whole key instead, by its suffix. The names returned are not compared with
 * reservedTypes() or the keyword sets here, so "class" stays "class" as a property name and the
 * caller has to check.
 */
#include "utilities/models/Naming.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <vector>

namespace mirelto {

namespace Naming {

namespace {

// Gives 0 for empty text, which counts as neither letter nor number in the tests below. An
// unpaired surrogate comes back as it is.
char32_t firstCodePoint(const QString& s)
{
    if (s.isEmpty())
        return 0;
    if (s.size() > 1 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return s[0].unicode();
}

bool isSingleCodePoint(const QString& s)
{
    return s.size() == 1 || (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate());
}

// The first code point decides for the whole cluster, so an "e" followed by a combining accent is
// still a letter.
bool isLetter(const QString& c)
{
    return u_hasBinaryProperty(UChar32(firstCodePoint(c)), UCHAR_ALPHABETIC);
}

bool isNumber(const QString& c)
{
    return u_getIntPropertyValue(UChar32(firstCodePoint(c)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}


// The property lookup covers single code points, including cased ones without a case mapping.
// Longer clusters are judged by mapping: the text must equal its upper form and differ from its
// lower form, so digits and uncased scripts are neither upper nor lower.
bool isUppercase(const QString& c)
{
    if (isSingleCodePoint(c) && u_hasBinaryProperty(UChar32(firstCodePoint(c)), UCHAR_UPPERCASE))
        return true;
    return c.toUpper() == c && c.toLower() != c;
}

bool isLowercase(const QString& c)
{
    if (isSingleCodePoint(c) && u_hasBinaryProperty(UChar32(firstCodePoint(c)), UCHAR_LOWERCASE))
        return true;
    return c.toLower() == c && c.toUpper() != c;
}

std::vector<QString> characters(const QString& s)
{
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype last = 0;
    // The finder starts at position 0 and returns -1 past the last boundary; each piece runs from
    // the previous boundary to the current one.
    while (finder.toNextBoundary() != -1) {
        const qsizetype at = finder.position();
        if (at > last)
            out.push_back(s.mid(last, at - last));
        last = at;
    }
    return out;
}

QString upperFirst(const QString& word, bool lowerRest)
{
    // The second code unit must be ASCII too, since a combining mark there would belong to the
    // first character and has to stay with it.
    if (!word.isEmpty() && word[0].unicode() < 0x80 && (word.size() == 1 || word[1].unicode() < 0x80)) {
        const QString rest = word.sliced(1);
        return QString(word[0].toUpper()) + (lowerRest ? rest.toLower() : rest);
    }
    const std::vector<QString> chars = characters(word);
    if (chars.empty())
        return word;
    // Cut by the length of the original first character, because its upper form may be longer, as
    // "ß" becomes "SS".
    const QString rest = word.sliced(chars.front().size());
    return chars.front().toUpper() + (lowerRest ? rest.toLower() : rest);
}

bool startsWithNumber(const QString& s)
{
    if (!s.isEmpty() && s[0].unicode() < 0x80)
        return s[0].isDigit();
    // Only the first character matters, so a short prefix spares splitting the whole text.
    const std::vector<QString> chars = characters(s.left(16));
    return !chars.empty() && isNumber(chars.front());
}

bool endsWith(const QString& lower, const char* suffix)
{
    return lower.endsWith(QLatin1StringView(suffix));
}

bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The same rules for text of ASCII only, where every character is one code
// unit: most keys are, and they need no boundary finder or property lookups.
QStringList asciiWords(const QString& key)
{
    const auto upper = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
    const auto lower = [](char16_t c) { return c >= u'a' && c <= u'z'; };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    QStringList out;
    const qsizetype n = key.size();
    // Start of the open word, or -1 between words. While it is set, i is at least 1, so reading
    // key[i - 1] below is in range.
    qsizetype start = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = key[i].unicode();
        if (!upper(c) && !lower(c) && !digit(c)) {
            if (start >= 0)
                out << key.sliced(start, i - start);
            start = -1;
            continue;
        }
        if (start >= 0) {
            const char16_t prev = key[i - 1].unicode();
            // Splits before a capital that follows a lower-case letter or digit, and before the
            // last capital of a run when a lower-case letter comes next. "HTTPServer2Go" gives
            // "HTTP", "Server2", "Go": S is followed by "e", and G follows a digit. A digit itself
            // never opens a new word after a letter.
            const bool split = (lower(prev) && upper(c)) || (digit(prev) && upper(c))
                || (upper(prev) && upper(c) && i + 1 < n && lower(key[i + 1].unicode()));
            if (split) {
                out << key.sliced(start, i - start);
                start = i;
            }
        } else {
            start = i;
        }
    }
    if (start >= 0)
        out << key.sliced(start);
    return out;
}

} // namespace

QStringList words(const QString& key)
{
    if (isAscii(key))
        return asciiWords(key);
    const std::vector<QString> chars = characters(key);
    QStringList out;
    QString current;
    QString prev;
    for (size_t i = 0; i < chars.size(); ++i) {
        const QString& c = chars[i];
        if (!isLetter(c) && !isNumber(c)) {
            if (!current.isEmpty())
                out << current;
            current.clear();
            continue;
        }
        // prev is read only while current holds something, so it is the last character of the open
        // word even though separators do not reset it.
        if (!current.isEmpty()) {
            const bool upper = isUppercase(c);
            const bool split = (isLowercase(prev) && upper) || (isNumber(prev) && upper && isLetter(c))
                || (isUppercase(prev) && upper && i + 1 < chars.size() && isLowercase(chars[i + 1]));
            if (split) {
                out << current;
                current.clear();
            }
        }
        current += c;
        prev = c;
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// Letters after the first of each word keep their case, so "userID" gives "UserID", where
// propertyName() gives "userId".
QString typeName(const QString& key)
{
    QString name;
    for (const QString& w : words(key))
        name += upperFirst(w, false);
    if (name.isEmpty())
        return QStringLiteral("Item");
    // Checked on the joined name, as raising a digit changes nothing: "2fa" becomes "Type2fa".
    if (startsWithNumber(name))
        name.prepend(QStringLiteral("Type"));
    return name;
}

QString propertyName(const QString& key)
{
    const QStringList w = words(key);
    if (w.isEmpty())
        return QStringLiteral("field");
    // The whole first word is lowered, not just its first letter: "HTTPServer" gives "httpServer".
    QString name = w.first().toLower();
    for (qsizetype i = 1; i < w.size(); ++i)
        name += upperFirst(w[i], true);
    if (startsWithNumber(name))
        name.prepend(u'_');
    return name;
}

QString singular(const QString& key)
{
    const QString lower = key.toLower();
    const std::vector<QString> chars = characters(key);
    const qsizetype length = qsizetype(chars.size());
    // Counts n in characters but cuts in code units, walking back from the end. n must not exceed
    // length, or the index leaves the list.
    const auto drop = [&](qsizetype n) {
        qsizetype cut = key.size();
        for (qsizetype i = 0; i < n; ++i)
            cut -= chars[size_t(length - 1 - i)].size();
        return key.left(cut);
    };
    // Must come before the plain "s" rule, which would turn "categories" into "categorie". The new
    // letter follows the case of the last one: "CITIES" gives "CITY".
    if (endsWith(lower, "ies") && length > 3)
        return drop(3) + (isUppercase(chars.back()) ? u'Y' : u'y');
    for (const char* s : {"sses", "xes", "ches", "shes", "zzes"})
        if (endsWith(lower, s))
            return drop(2);
    // The excluded endings are often singular already, so "status" and "address" fall through to
    // "statusItem" and "addressItem".
    if (endsWith(lower, "s") && !endsWith(lower, "ss") && !endsWith(lower, "us") && !endsWith(lower, "is") && length > 1)
        return drop(1);
    // The length test keeps a bare "list" from becoming empty; it ends as "listItem", while
    // "userList" gives "user".
    if (endsWith(lower, "list") && length > 4)
        return drop(4);
    return key + QStringLiteral("Item");
}

bool needsQuotes(const QString& key)
{
    if (key.isEmpty())
        return true;
    // The range tests rely on the order in which QChar::Category declares its marks and letters.
    const auto letter = [](char32_t cp) {
        const QChar::Category c = QChar::category(cp);
        return (c >= QChar::Mark_NonSpacing && c <= QChar::Mark_Enclosing)
            || (c >= QChar::Letter_Uppercase && c <= QChar::Letter_Other);
    };
    bool first = true;
    for (char32_t cp : key.toUcs4()) {
        // A digit is accepted anywhere but first: "fa2" stays bare, while "2fa" and "user-id" need
        // quotes. Reserved words pass, since TypeScript allows them as property keys.
        const bool allowed = letter(cp) || cp == '_' || cp == '$'
            || (!first && QChar::category(cp) == QChar::Number_DecimalDigit);
        if (!allowed)
            return true;
        first = false;
    }
    return false;
}

const QSet<QString>& reservedTypes()
{
    // One set serves all output languages, so Swift's "Bool" is reserved for Java classes too.
    // Lookups are case-sensitive.
    static const QSet<QString> set = {"String", "Int",     "Long",    "Double", "Boolean",     "Bool",
                                      "List",   "Any",     "Object",  "Integer", "Array",      "Map",
                                      "Set",    "Data",    "Date",    "Type",    "Codable",    "JSONAny",
                                      "JsonElement", "Record", "Number", "Error", "Result",    "Optional"};
    return set;
}

} // namespace Naming

const QSet<QString>& Kotlin::keywords()
{
    // Words that Kotlin reserves only in certain positions, such as "data" or "by", are left out
    // because they remain valid identifiers.
    static const QSet<QString> set = {"as",     "break",  "class", "continue", "do",        "else",   "false",
                                      "for",    "fun",    "if",    "in",       "interface", "is",     "null",
                                      "object", "package", "return", "super",  "this",      "throw",  "true",
                                      "try",    "typealias", "typeof", "val",  "var",       "when",   "while"};
    return set;
}

const QSet<QString>& SwiftCode::keywords()
{
    static const QSet<QString> set = {
        "associatedtype", "class", "deinit", "enum", "extension", "func", "import", "init", "inout", "let",
        "operator", "protocol", "static", "struct", "subscript", "typealias", "var", "break", "case", "continue",
        "default", "defer", "do", "else", "fallthrough", "for", "guard", "if", "in", "repeat", "return", "switch",
        "where", "while", "as", "catch", "false", "is", "nil", "rethrows", "super", "self", "Self", "throw",
        "throws", "true", "try", "Type", "Protocol"};
    return set;
}

const QSet<QString>& Java::keywords()
{
    // Besides true keywords this holds the literals "true", "false" and "null" and the contextual
    // words "var", "record" and "yield".
    static const QSet<QString> set = {
        "abstract", "assert", "boolean", "break", "byte", "case", "catch", "char", "class", "const", "continue",
        "default", "do", "double", "else", "enum", "extends", "final", "finally", "float", "for", "goto", "if",
        "implements", "import", "instanceof", "int", "interface", "long", "native", "new", "package", "private",
        "protected", "public", "return", "short", "static", "strictfp", "super", "switch", "synchronized", "this",
        "throw", "throws", "transient", "try", "void", "volatile", "while", "true", "false", "null", "var",
        "record", "yield"};
    return set;
}

} // namespace mirelto
