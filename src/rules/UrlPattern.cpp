#include "rules/UrlPattern.h"

#include <QHash>

namespace mirelto {

namespace {

// The "/expr/flags" form: at least three characters, a leading slash, a last
// slash that is not the first character, and flags made of i, m, s, u only.
bool splitRegexForm(const QString& pattern, QString* expression, QRegularExpression::PatternOptions* options)
{
    if (pattern.size() < 3 || !pattern.startsWith(u'/'))
        return false;
    const qsizetype last = pattern.lastIndexOf(u'/');
    if (last <= 0)
        return false;
    QRegularExpression::PatternOptions opts = QRegularExpression::UseUnicodePropertiesOption;
    for (QChar flag : QStringView(pattern).mid(last + 1)) {
        switch (flag.unicode()) {
        case u'i':
            opts |= QRegularExpression::CaseInsensitiveOption;
            break;
        case u'm':
            opts |= QRegularExpression::MultilineOption;
            break;
        case u's':
            opts |= QRegularExpression::DotMatchesEverythingOption;
            break;
        case u'u':
            break;
        default:
            return false;
        }
    }
    *expression = pattern.mid(1, last - 1);
    *options = opts;
    return true;
}

// Whether the pieces follow each other within one line of the text: what the
// expression of a wildcard finds, as "a.*b" finds "a" and later "b" on a line.
bool inOrderOnOneLine(const QStringList& pieces, QStringView text)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        const qsizetype lf = text.indexOf(u'\n', start);
        const QStringView line = text.sliced(start, (lf < 0 ? text.size() : lf) - start);
        qsizetype at = 0;
        bool all = true;
        for (const QString& piece : pieces) {
            const qsizetype found = line.indexOf(piece, at);
            if (found < 0) {
                all = false;
                break;
            }
            at = found + piece.size();
        }
        if (all)
            return true;
        if (lf < 0)
            break;
        start = lf + 1;
    }
    return false;
}

} // namespace

UrlPattern::UrlPattern(const QString& pattern) : pattern_(pattern)
{
    if (pattern_.isEmpty()) {
        kind_ = Kind::any;
        return;
    }
    QString expression;
    QRegularExpression::PatternOptions options;
    if (splitRegexForm(pattern_, &expression, &options)) {
        QRegularExpression re(expression, options);
        if (re.isValid()) {
            re.optimize();
            kind_ = Kind::regex;
            regex_ = std::move(re);
            compiled_ = true;
            return;
        }
    }
    if (pattern_.contains(u'*')) {
        kind_ = Kind::wildcard;
        const QStringList pieces = pattern_.split(u'*');
        QStringList escaped;
        escaped.reserve(pieces.size());
        for (const QString& piece : pieces)
            escaped.push_back(QRegularExpression::escape(piece));
        QRegularExpression re(escaped.join(QStringLiteral(".*")));
        if (re.isValid()) {
            re.optimize();
            regex_ = std::move(re);
            compiled_ = true;
            if (!pattern_.contains(u'\n'))
                pieces_ = pattern_.split(u'*', Qt::SkipEmptyParts);
        }
        return;
    }
    kind_ = Kind::substring;
}

bool UrlPattern::matches(const QString& url) const
{
    switch (kind_) {
    case Kind::any:
        return true;
    case Kind::regex:
        return compiled_ && regex_.match(url).hasMatch();
    case Kind::wildcard:
        // The expression's backtracking gives up past some twenty stars and
        // finds nothing; it also finds nothing in a text that is not valid UTF-16.
        if (pieces_ && url.isValidUtf16())
            return inOrderOnOneLine(*pieces_, url);
        return compiled_ && regex_.match(url).hasMatch();
    case Kind::substring:
        return url.contains(pattern_);
    }
    return false;
}

bool UrlPattern::matches(const QString& pattern, const QString& url)
{
    // Callers such as a test step waiting for a request ask with the same few
    // patterns over and over; keep those compiled.
    constexpr qsizetype cacheLimit = 64;
    thread_local QHash<QString, UrlPattern> cache;
    auto it = cache.constFind(pattern);
    if (it == cache.constEnd()) {
        if (cache.size() >= cacheLimit)
            cache.clear();
        it = cache.insert(pattern, UrlPattern(pattern));
    }
    return it->matches(url);
}

} // namespace mirelto
