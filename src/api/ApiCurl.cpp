/*
 * Turns a curl command line into a request and a request back into a curl command. Reading first
 * joins continued lines, then splits the text by the shell's quoting rules, then walks the
 * options. The options are only collected during that walk; body kind, URL and default method are
 * settled after the last one, because they depend on the whole set. Writing starts from the
 * request as ApiBuilder prepares it and quotes its values so that a shell and curl read them back
 * unchanged. No state is kept between calls.
 */
#include "api/ApiCurl.h"

#include "api/ApiBuilder.h"
#include "platform/PlainText.h"
#include "api/ApiURL.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace mirelto::ApiCurl {

namespace {

// Where each user-perceived character ends. The shell's own characters
// (quotes, backslash, "$" and white space) always stand alone, as they do for
// a shell: a combining mark after a quote is text inside the quotes, not part
// of a quote character that would then quote nothing. Below U+0300 nothing
// else joins a neighbour, so ASCII and Latin-1 need no Unicode tables.
class Clusters {
public:
    // Keeps a reference, so the string must outlive this object and stay unchanged.
    explicit Clusters(const QString& text) : text_(text) { }

    static bool isSyntax(char16_t c)
    {
        return c == u'\'' || c == u'"' || c == u'\\' || c == u'$' || QChar::isSpace(c);
    }

    // Returns the index just past the character that starts at `at`. For a position inside the
    // text the result is larger than `at`, which is what lets the callers' loops end.
    qsizetype end(qsizetype at)
    {
        const qsizetype n = text_.size();
        if (at + 1 >= n)
            return n;
        const char16_t c = text_[at].unicode();
        const char16_t d = text_[at + 1].unicode();
        // "ab" ends after "a" here. In "e" followed by U+0301 the second unit is not below U+0300,
        // so the finder decides and both units stay together.
        if ((c < 0x300 && d < 0x300) || isSyntax(c))
            return at + 1;
        // Built on first need, so text without such characters does not pay for it.
        if (!finder_)
            finder_.emplace(QTextBoundaryFinder::Grapheme, text_);
        finder_->setPosition(at);
        qsizetype e = finder_->toNextBoundary();
        if (e <= at)
            e = n;
        // Some characters join with the one after them. The cluster is cut before a quote,
        // backslash, "$" or blank, so the tokenizer still sees that one by itself.
        for (qsizetype k = at + 1; k < e; ++k)
            if (isSyntax(text_[k].unicode()))
                return k;
        return e;
    }

private:
    const QString& text_;
    std::optional<QTextBoundaryFinder> finder_;
};

// Splits a command into words as a shell does. current_ collects the word being read across quoted
// and unquoted stretches, so a'b'"c" is the one word abc; unquoted white space ends it. run()
// moves the words out, so one object serves for one call.
class Tokenizer {
public:
    explicit Tokenizer(QString text) : text_(std::move(text)), clusters_(text_), n_(text_.size()) { }

    QStringList run()
    {
        qsizetype i = 0;
        while (i < n_) {
            if (const qsizetype j = plainRun(i, Stops::word); j > i) {
                i = j;
                continue;
            }
            const qsizetype e = clusters_.end(i);
            const QStringView c = view(i, e);
            // Looks one character ahead for $'...'. A "$" before anything else reaches the last
            // branch and is kept as text, since variables are not expanded.
            if (c == u"$" && e < n_ && view(e, clusters_.end(e)) == u"'") {
                started_ = true;
                i = ansiC(clusters_.end(e));
            } else if (c == u"'") {
                // Set before the content is read, so '' still makes an empty word and "-d ''"
                // keeps its value.
                started_ = true;
                i = singleQuoted(e);
            } else if (c == u"\"") {
                started_ = true;
                i = doubleQuoted(e);
            } else if (c == u"\\" && e < n_) {
                started_ = true;
                const qsizetype e2 = clusters_.end(e);
                current_ += view(e, e2);
                i = e2;
            } else if (isSpace(c)) {
                flush();
                i = e;
            } else {
                started_ = true;
                current_ += c;
                i = e;
            }
        }
        // Ends the last word, also when its quote was never closed.
        flush();
        return std::move(tokens_);
    }

private:
    static bool isSpace(QStringView c)
    {
        // White space outside the basic plane would come as a surrogate pair, so the pair is
        // combined before the test.
        const char32_t first = c.size() > 1 && c[0].isHighSurrogate() && c[1].isLowSurrogate()
            ? QChar::surrogateToUcs4(c[0], c[1])
            : c[0].unicode();
        return QChar::isSpace(first);
    }

    QStringView view(qsizetype from, qsizetype to) const { return QStringView(text_).sliced(from, to - from); }

    // Appends the characters from `i` that are single code units below
    // U+0300 and do not stop the run (CR always does), and returns where they
    // end: long bodies are copied in runs, not character by character.
    enum class Stops { word, ansiC, single, doubleQuoted };

    static bool stops(char16_t c, Stops where)
    {
        switch (where) {
        case Stops::word:
            return c == u'$' || c == u'\'' || c == u'"' || c == u'\\' || QChar::isSpace(c);
        case Stops::ansiC:
            return c == u'\'' || c == u'\\';
        case Stops::single:
            return c == u'\'';
        case Stops::doubleQuoted:
            return c == u'"' || c == u'\\';
        }
        return true;
    }

    qsizetype plainRun(qsizetype i, Stops where)
    {
        // QString holds UTF-16, so its units can be read as char16_t.
        const char16_t* data = reinterpret_cast<const char16_t*>(text_.constData());
        qsizetype j = i;
        while (j < n_) {
            const char16_t c = data[j];
            if (c >= 0x300 || c == u'\r' || stops(c, where))
                break;
            // The next unit may be a mark that belongs to this character, so the run stops before
            // it and Clusters decides.
            if (j + 1 < n_ && data[j + 1] >= 0x300)
                break;
            ++j;
        }
        // When nothing was copied the result equals `i`, and the caller then handles one character
        // by itself.
        if (j > i) {
            current_ += view(i, j);
            started_ = true;
        }
        return j;
    }

    void flush()
    {
        // The flag is tested rather than the text, because a quoted empty word counts and a
        // stretch of blanks does not.
        if (started_)
            tokens_.append(current_);
        current_.clear();
        started_ = false;
    }

    // The value of `width` hexadecimal characters from `at`, and where they
    // end; none when fewer follow or one is not a hexadecimal digit.
    std::optional<std::pair<char32_t, qsizetype>> hex(qsizetype at, int width)
    {
        char32_t value = 0;
        for (int k = 0; k < width; ++k) {
            if (at >= n_)
                return std::nullopt;
            const qsizetype e = clusters_.end(at);
            const QStringView d = view(at, e);
            // A digit with a combining mark is longer than one unit and does not count as a digit.
            if (d.size() != 1)
                return std::nullopt;
            const int digit = hexDigit(d[0].unicode());
            if (digit < 0)
                return std::nullopt;
            // "41" gives 4, then 4 * 16 + 1 = 65, the code of "A".
            value = value * 16 + char32_t(digit);
            at = e;
        }
        return std::make_pair(value, at);
    }

    // Reads the inside of $'...', starting after the opening quote. Like the two readers below it
    // returns the index after the closing quote, or the end of the text when there is none.
    qsizetype ansiC(qsizetype i)
    {
        while (i < n_) {
            if (const qsizetype j = plainRun(i, Stops::ansiC); j > i) {
                i = j;
                continue;
            }
            const qsizetype e = clusters_.end(i);
            const QStringView c = view(i, e);
            if (c == u"'")
                return e;
            if (c != u"\\") {
                current_ += c;
                i = e;
                continue;
            }
            if (e >= n_) {
                current_ += u'\\';
                return n_;
            }
            const qsizetype e2 = clusters_.end(e);
            const QStringView d = view(e, e2);
            // The position already stands after the escape letter, so an escape that fails goes on
            // from there and its digits are read as ordinary text.
            i = e2;
            if (d == u"n") {
                current_ += u'\n';
            } else if (d == u"t") {
                current_ += u'\t';
            } else if (d == u"r") {
                current_ += u'\r';
            } else if (d == u"u" || d == u"x") {
                const auto code = hex(e2, d == u"u" ? 4 : 2);
                if (code && code->first < 0x110000 && !(code->first >= 0xD800 && code->first <= 0xDFFF)) {
                    current_ += QString::fromUcs4(&code->first, 1);
                    i = code->second;
                } else {
                    current_ += d;
                }
            } else {
                // Other escapes lose only the backslash, which also covers \' and \\.
                current_ += d;
            }
        }
        return n_;
    }

    // Nothing is an escape in here; a backslash is copied and the next quote ends the stretch.
    qsizetype singleQuoted(qsizetype i)
    {
        while (i < n_) {
            if (const qsizetype j = plainRun(i, Stops::single); j > i) {
                i = j;
                continue;
            }
            const qsizetype e = clusters_.end(i);
            const QStringView c = view(i, e);
            if (c == u"'")
                return e;
            current_ += c;
            i = e;
        }
        return n_;
    }

    qsizetype doubleQuoted(qsizetype i)
    {
        while (i < n_) {
            if (const qsizetype j = plainRun(i, Stops::doubleQuoted); j > i) {
                i = j;
                continue;
            }
            const qsizetype e = clusters_.end(i);
            const QStringView c = view(i, e);
            if (c == u"\"")
                return e;
            if (c == u"\\" && e < n_) {
                const qsizetype e2 = clusters_.end(e);
                const QStringView d = view(e, e2);
                // Only before these does the backslash disappear. In "\d" both characters are
                // kept, so escapes inside a JSON or regex body survive.
                if (d == u"\"" || d == u"\\" || d == u"$" || d == u"`" || d == u"\n") {
                    current_ += d;
                    i = e2;
                    continue;
                }
            }
            current_ += c;
            i = e;
        }
        return n_;
    }

    // Must stay declared before clusters_, which refers to it, and n_, which is measured from it;
    // members are initialised in this order.
    QString text_;
    Clusters clusters_;
    qsizetype n_;
    QStringList tokens_;
    QString current_;
    // Whether a word has begun, even if it is still empty.
    bool started_ = false;
};

// The 22 options that only tune the transfer; each takes a value.
bool skipped(QStringView option)
{
    // Their values have to be consumed although they are not used: in "-o out.json" the file name
    // would otherwise be taken for the URL.
    static constexpr const char16_t* names[] = {
        u"-o",       u"--output", u"-m",          u"--max-time",  u"--connect-timeout", u"-w",
        u"--write-out", u"--cacert", u"--cert",   u"--key",       u"-x",                u"--proxy",
        u"--retry",  u"-c",       u"--cookie-jar", u"-K",         u"--config",          u"--resolve",
        u"--max-redirs", u"--limit-rate", u"-r",  u"--range",
    };
    for (const char16_t* name : names)
        if (option == QStringView(name))
            return true;
    return false;
}

// An option found in neither list, such as -k or -s, counts as a plain switch, and the token after
// it is read by itself.
bool takesValue(QStringView option)
{
    static constexpr const char16_t* names[] = {
        u"-X", u"--request", u"-H", u"--header", u"-d", u"--data", u"--data-raw", u"--data-binary",
        u"--data-ascii", u"--json", u"--data-urlencode", u"-F", u"--form", u"--form-string", u"-u", u"--user",
        u"-A", u"--user-agent", u"-b", u"--cookie", u"-e", u"--referer", u"--url",
    };
    for (const char16_t* name : names)
        if (option == QStringView(name))
            return true;
    return skipped(option);
}

// The eight short options whose value may follow in the same token.
bool attachesValue(QStringView twoCharacters)
{
    for (const char16_t* name : {u"-X", u"-H", u"-d", u"-u", u"-F", u"-A", u"-b", u"-e"})
        if (twoCharacters == QStringView(name))
            return true;
    return false;
}

// Stops parse() from cutting a token after its second unit when a combining mark there belongs to
// the option letter.
bool isBoundary(const QString& token, qsizetype at)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, token);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

// Each piece between "&" needs a "=": "a=1&b=2" is a form, "hello" and "a=1&&b=2" are not. Blanks
// or an opening bracket rule it out at once.
bool looksLikeForm(const QString& text)
{
    if (text.contains(u' ') || text.contains(u'\t') || text.startsWith(u'{') || text.startsWith(u'['))
        return false;
    for (QStringView piece : QStringView(text).split(u'&'))
        if (!piece.contains(u'='))
            return false;
    return true;
}

// "+" as a blank, then %XX escapes; the field as given when an escape is
// malformed or the bytes are not UTF-8.
QString decode(const QString& field)
{
    // Plus signs are replaced before the escapes are read, so an escaped plus survives: "a+b%2Bc"
    // becomes "a b+c".
    const QString spaced = QString(field).replace(u'+', u' ');
    if (!spaced.contains(u'%'))
        return spaced;
    const QByteArray utf8 = spaced.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        // Both digits must be inside the text before they are read. The low digit is looked at
        // only if the high one was valid, so one test below covers both.
        const int hi = i + 2 < utf8.size() ? hexDigit(char32_t(uchar(utf8[i + 1]))) : -1;
        const int lo = hi >= 0 ? hexDigit(char32_t(uchar(utf8[i + 2]))) : -1;
        if (lo < 0)
            return field;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    const QString out = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to replacement characters, which encode to other bytes. "%FF" fails
    // this comparison and is returned as written.
    if (out.toUtf8() != bytes)
        return field;
    return out;
}

// The first such header decides. Lower case lets the callers compare with plain literals.
QString lowerContentType(const std::vector<ApiPair>& headers)
{
    for (const ApiPair& h : headers)
        if (h.key.compare(u"Content-Type", Qt::CaseInsensitive) == 0)
            return h.value.toLower();
    return {};
}

// The prefix must be given in lower case, as the value is lowered first. Comparing only the start
// also catches "application/json; charset=utf-8".
void removeContentTypes(std::vector<ApiPair>& headers, QStringView prefix)
{
    std::erase_if(headers, [&](const ApiPair& h) {
        return h.key.compare(u"Content-Type", Qt::CaseInsensitive) == 0 && h.value.toLower().startsWith(prefix);
    });
}

// A file name in curl's form syntax written in double quotes, with "\"
// before a quote or backslash inside; what follows the closing quote (such
// as ";type=") is left out.
QString quotedFileName(const QString& text)
{
    QString out;
    // Starts after the opening quote, which the caller has checked for. A name whose quote never
    // closes runs to the end of the text.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'"')
            return out;
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'"' || text[i + 1] == u'\\'))
            ++i;
        out += text[i];
    }
    return out;
}

std::pair<QString, QString> splitAt(const QString& text, QChar separator)
{
    // Splits at the first separator only: "a=b=c" gives "a" and "b=c". Without one the whole text
    // is the first half.
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1)};
}

// Every backslash before CR LF or LF, with the line end, as one blank.
QString joinLines(const QString& text)
{
    qsizetype at = text.indexOf(u'\\');
    if (at < 0)
        return text;
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    qsizetype copied = 0;
    while (at >= 0) {
        qsizetype end = -1;
        if (at + 1 < n && text[at + 1] == u'\n')
            end = at + 2;
        else if (at + 2 < n && text[at + 1] == u'\r' && text[at + 2] == u'\n')
            end = at + 3;
        // Copies what lies between the last join and this backslash, then sets `at` so that the
        // next search begins right after the line end. A backslash before anything else is left
        // for the tokenizer.
        if (end > 0) {
            out += QStringView(text).sliced(copied, at - copied);
            out += u' ';
            copied = end;
            at = end - 1;
        }
        at = text.indexOf(u'\\', at + 1);
    }
    out += QStringView(text).sliced(copied);
    return out;
}

} // namespace

// Lines are joined before splitting, so a continued line separates words instead of putting a line
// end into one.
QStringList tokenize(const QString& text) { return Tokenizer(joinLines(text)).run(); }

// Returns nothing unless the text begins with curl and names a URL. Options it does not know are
// passed over without failing the import.
std::optional<ApiRequest> parse(const QString& text)
{
    QStringList tokens = tokenize(text.trimmed());
    // A path such as "/usr/bin/curl" is accepted too, a name such as "curl.exe" is not.
    if (tokens.isEmpty() || !(tokens.front() == u"curl" || tokens.front().endsWith(u"/curl")))
        return std::nullopt;

    QString url;
    std::optional<QString> method;
    std::vector<ApiPair> headers;
    QStringList data;
    std::vector<ApiPair> parts;
    std::vector<ApiPair> encoded;
    bool query = false;
    std::optional<std::pair<QString, QString>> basic;

    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        QString option = token;
        std::optional<QString> inline_;
        if (token.startsWith(u"--") && token.contains(u'=')) {
            // The first "=" separates, so "--data=a=b" carries the value "a=b".
            const qsizetype eq = token.indexOf(u'=');
            option = token.left(eq);
            inline_ = token.mid(eq + 1);
        } else if (token.size() > 2 && token.startsWith(u'-') && !token.startsWith(u"--")
                   && attachesValue(QStringView(token).first(2)) && isBoundary(token, 2)) {
            // "-XPOST" becomes "-X" with the value "POST". Grouped switches such as "-sS" do not
            // start with a listed option and stay whole.
            option = token.left(2);
            inline_ = token.mid(2);
        }
        // The first bare token is the URL, and later ones are dropped.
        if (!option.startsWith(u'-')) {
            if (url.isEmpty())
                url = token;
            continue;
        }
        // The value: attached, else the next token whatever it looks like.
        std::optional<QString> value = inline_;
        if (!value && takesValue(option) && i + 1 < tokens.size())
            value = tokens[++i];

        if (option == u"-X" || option == u"--request") {
            method = value ? std::optional(value->toUpper()) : std::nullopt;
        } else if (option == u"-H" || option == u"--header") {
            if (!value)
                continue;
            // Only the first colon separates, so "Host: example:80" keeps its port in the value.
            // Text with neither a colon nor a final ";" adds no header.
            const qsizetype colon = value->indexOf(u':');
            if (colon >= 0) {
                headers.push_back(ApiPair::make(trimBlanks(QStringView(*value).first(colon)).toString(),
                                                trimBlanks(QStringView(*value).sliced(colon + 1)).toString()));
            } else if (value->endsWith(u';')) {
                // curl's way of sending a header with an empty value.
                headers.push_back(ApiPair::make(trimBlanks(QStringView(*value).chopped(1)).toString(), QString()));
            }
        } else if (option == u"-d" || option == u"--data" || option == u"--data-raw" || option == u"--data-binary"
                   || option == u"--data-ascii") {
            if (value)
                data.append(*value);
        } else if (option == u"--json") {
            if (value)
                data.append(*value);
            // Unless an earlier header names another type, this one makes the body JSON further
            // down, where the header is then taken out again.
            headers.push_back(ApiPair::make(QStringLiteral("Content-Type"), QStringLiteral("application/json")));
            headers.push_back(ApiPair::make(QStringLiteral("Accept"), QStringLiteral("application/json")));
        } else if (option == u"--data-urlencode") {
            if (value) {
                const auto [name, content] = splitAt(*value, u'=');
                encoded.push_back(ApiPair::make(name, content));
            }
        } else if (option == u"-F" || option == u"--form" || option == u"--form-string") {
            if (!value || !value->contains(u'='))
                continue;
            // A copy of both halves, since the content is trimmed below. With --form-string a
            // leading "@" and a ";type=" stay part of the value.
            auto [name, content] = splitAt(*value, u'=');
            bool file = false;
            if (option != u"--form-string") {
                if (content.startsWith(u'@')) {
                    file = true;
                    content.remove(0, 1);
                }
                // A quoted name ends at its closing quote, so a ";type=" inside the quotes belongs
                // to the name. Unquoted, "a.png;type=image/png" is cut to "a.png".
                if (file && content.startsWith(u'"'))
                    content = quotedFileName(content);
                else if (const qsizetype type = content.indexOf(u";type="); type >= 0)
                    content.truncate(type);
            }
            parts.push_back(ApiPair::make(name, content, true, file));
        } else if (option == u"-u" || option == u"--user") {
            if (!value)
                continue;
            const qsizetype colon = value->indexOf(u':');
            // A user without a colon keeps the password of an earlier -u: "-u a:b" and then "-u c"
            // give user c with password b. Later colons stay in the password.
            QString password = basic ? basic->second : QString();
            if (colon >= 0)
                basic = std::make_pair(value->left(colon), value->mid(colon + 1));
            else
                basic = std::make_pair(*value, password);
        } else if (option == u"-A" || option == u"--user-agent") {
            if (value)
                headers.push_back(ApiPair::make(QStringLiteral("User-Agent"), *value));
        } else if (option == u"-b" || option == u"--cookie") {
            if (value)
                headers.push_back(ApiPair::make(QStringLiteral("Cookie"), *value));
        } else if (option == u"-e" || option == u"--referer") {
            if (value)
                headers.push_back(ApiPair::make(QStringLiteral("Referer"), *value));
        } else if (option == u"--url") {
            // Replaces a URL found earlier, unlike a bare token, which only fills an empty one.
            if (value)
                url = *value;
        } else if (option == u"-G" || option == u"--get") {
            query = true;
        } else if (option == u"-I" || option == u"--head") {
            // The method is whatever was set last, so a -X after this option overrides it.
            method = QStringLiteral("HEAD");
        }
    }
    // A URL of blanks alone can neither be sent nor exported.
    if (url.trimmed().isEmpty())
        return std::nullopt;

    const QString contentType = lowerContentType(headers);
    // Repeated data options are joined with "&", as curl does.
    const QString joined = data.join(u'&');
    ApiBodyKind kind = ApiBodyKind::none;
    QString body;
    std::vector<ApiPair> form;
    // The order matters: file or text parts decide first, then form fields, and only what is left
    // is judged by its declared type or its first character.
    if (!query) {
        if (!parts.empty()) {
            kind = ApiBodyKind::multipart;
            form = parts;
            removeContentTypes(headers, u"multipart/");
        } else if (!encoded.empty() || (contentType.contains(u"x-www-form-urlencoded") && !joined.isEmpty())
                   || (contentType.isEmpty() && !joined.isEmpty() && looksLikeForm(joined))) {
            kind = ApiBodyKind::form;
            // The leading "?" makes the text look like a URL's query, which is what the splitter
            // reads. The fields are decoded because the form holds plain values.
            for (const auto& [key, value] : ApiURL::query(u'?' + joined))
                form.push_back(ApiPair::make(decode(key), decode(value)));
            // These were given unencoded on the command line, so they are added without decoding.
            form.insert(form.end(), encoded.begin(), encoded.end());
            removeContentTypes(headers, u"application/x-www-form-urlencoded");
        } else if (!joined.isEmpty()) {
            body = joined;
            // The data is sniffed only when no type was given: a declared
            // text/plain body stays text.
            const QString trimmed = contentType.isEmpty() ? joined.trimmed() : QString();
            // A declared type such as "application/problem+json" also counts as JSON, but its
            // header stays, because only "application/json" is removed.
            if (contentType.contains(u"json") || trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) {
                kind = ApiBodyKind::json;
                removeContentTypes(headers, u"application/json");
            } else if (contentType.contains(u"xml") || trimmed.startsWith(u'<')) {
                kind = ApiBodyKind::xml;
            } else {
                kind = ApiBodyKind::text;
            }
        }
    } else {
        // With -G the data goes into the URL. Plain data is appended as written, and only the
        // values of --data-urlencode are escaped here.
        QStringList pieces = data;
        for (const ApiPair& p : encoded)
            pieces.append(p.key + u'=' + ApiBuilder::encode(p.value));
        // "-G -d a=b" turns "/x" into "/x?a=b" and "/x?y=1" into "/x?y=1&a=b".
        if (!pieces.isEmpty())
            url += (url.contains(u'?') ? u'&' : u'?') + pieces.join(u'&');
    }

    // The list is tested, not the joined text, so "-d ''" still counts as data and makes the
    // default method POST.
    const bool empty = data.isEmpty() && encoded.empty() && parts.empty();
    ApiRequest request = ApiRequest::make(QString(), method ? *method
                                                  : (query || empty) ? QStringLiteral("GET")
                                                                     : QStringLiteral("POST"));
    request.headers = std::move(headers);
    request.bodyKind = kind;
    request.body = std::move(body);
    request.form = std::move(form);
    if (basic) {
        request.auth.kind = ApiAuthKind::basic;
        request.auth.username = basic->first;
        request.auth.password = basic->second;
    }
    request.setURL(url);
    return request;
}

namespace {

QString quoted(const QString& value)
{
    // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
    // quote and opens them again: it's becomes 'it'\''s'.
    return u'\'' + QString(value).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// The type curl gives a file part by itself (its own short table).
QString curlGuess(const QString& path)
{
    // Compared with ApiBuilder::mime() in exportCommand(), which states a type only where the two
    // differ.
    static const std::pair<const char*, const char*> types[] = {
        {".gif", "image/gif"},      {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"}, {".png", "image/png"},
        {".svg", "image/svg+xml"},  {".txt", "text/plain"},       {".htm", "text/html"},   {".html", "text/html"},
        {".pdf", "application/pdf"}, {".xml", "application/xml"},
    };
    for (const auto& [ending, type] : types)
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return QString::fromLatin1(type);
    return QStringLiteral("application/octet-stream");
}

// A file name as curl's form syntax reads it: in double quotes when it holds
// a character that would end it or split it into several files.
QString formFileName(const QString& path)
{
    if (!path.contains(u';') && !path.contains(u',') && !path.contains(u'"') && !path.startsWith(u' ')
        && !path.endsWith(u' '))
        return path;
    QString escaped = path;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslashes just
    // added would be doubled too. a"b becomes "a\"b".
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// The URL in the form the engine puts on the wire, placeholders left as
// they are written.
QString wireURL(const QString& url)
{
    // Each placeholder is swapped for a mark of lower-case letters and digits, the URL is
    // normalised, and the marks are swapped back, so the placeholders themselves are not escaped.
    // When that cannot be done exactly, the URL is returned as given.
    QStringList placeholders;
    QString masked;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = ApiVariables::placeholder().globalMatch(url);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        masked += QStringView(url).sliced(copied, m.capturedStart() - copied);
        // The closing "x" keeps mark 1 from being found inside mark 10.
        masked += QStringLiteral("mireltoplaceholder%1x").arg(placeholders.size());
        placeholders.append(m.captured());
        copied = m.capturedEnd();
    }
    masked += QStringView(url).sliced(copied);
    // A URL that already contains the text of a mark could not be restored without doubt.
    for (qsizetype k = 0; k < placeholders.size(); ++k)
        if (url.contains(QStringLiteral("mireltoplaceholder%1x").arg(k)))
            return url;
    std::optional<QString> made = ApiURL::make(masked);
    if (!made)
        return url;
    for (qsizetype k = placeholders.size() - 1; k >= 0; --k) {
        const QString mark = QStringLiteral("mireltoplaceholder%1x").arg(k);
        // A mark that was lost or repeated would put a placeholder in the wrong place.
        if (made->count(mark) != 1)
            return url;
        made->replace(mark, placeholders[k]);
    }
    return *made;
}

// Tells whether the method can stand unquoted in a shell. An empty one cannot, and is written as
// ''.
bool plainMethod(const QString& method)
{
    for (QChar c : method)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'
              || c == u'_'))
            return false;
    return !method.isEmpty();
}

} // namespace

QString exportCommand(const ApiRequest& request, const ApiVariables& vars)
{
    const ApiPrepared p = ApiBuilder::prepare(request, vars);
    QString url = p.url;
    if (!url.isEmpty()) {
        // curl assumes http when the scheme is missing. It is written out so that wireURL() gets a
        // complete URL.
        if (!url.contains(QLatin1String("://")))
            url.prepend(QLatin1String("http://"));
        url = wireURL(url);
    }
    // The engine sends no body with HEAD, and with "-X HEAD" curl would wait
    // for a response body that never comes.
    const bool head = p.method == u"HEAD";
    const bool multipart = request.bodyKind == ApiBodyKind::multipart;
    const bool hasBody = !head && (multipart ? !p.parts.empty() : !p.bodyText.isEmpty());

    QString first = QStringLiteral("curl");
    if (head) {
        first += QStringLiteral(" --head");
    } else if (p.method != u"GET" || hasBody) {
        // A body alone would make curl send POST.
        first += QStringLiteral(" -X ") + (plainMethod(p.method) ? p.method : quoted(p.method));
    }
    // curl reads brackets and braces in a URL as patterns for several URLs; --globoff makes it
    // take them literally.
    if (url.contains(u'[') || url.contains(u']') || url.contains(u'{') || url.contains(u'}'))
        first += QStringLiteral(" --globoff");
    // A URL that begins with "-" would be read as an option.
    first += (url.startsWith(u'-') ? QStringLiteral(" --url ") : QStringLiteral(" ")) + quoted(url);

    QStringList lines {first};
    for (const auto& [name, value] : ApiBuilder::wireHeaders(p.headers))
        // curl drops "Name:" with nothing after it; "Name;" sends it empty.
        lines.append(QStringLiteral("-H ") + quoted(value.isEmpty() ? name + u';' : name + QStringLiteral(": ") + value));
    if (hasBody && multipart) {
        for (const ApiPair& part : p.parts) {
            if (!part.file) {
                // "-F" would read a value starting with "@" or "<" as a file
                // and ";type=" inside it as an option.
                lines.append(QStringLiteral("--form-string ") + quoted(part.key + u'=' + part.value));
                continue;
            }
            QString spec = part.key + QStringLiteral("=@") + formFileName(part.value);
            const QString type = ApiBuilder::mime(part.value);
            // If both tables say "image/png", nothing is added; otherwise curl's guess would
            // replace the type the request is sent with.
            if (type != curlGuess(part.value))
                spec += QStringLiteral(";type=") + type;
            lines.append(QStringLiteral("-F ") + quoted(spec));
        }
    } else if (hasBody) {
        // Unlike -d, --data-raw does not read a value that starts with "@" as a file name.
        lines.append(QStringLiteral("--data-raw ") + quoted(p.bodyText));
    }
    // Each line but the last ends in a backslash, which a shell and joinLines() both take as a
    // continuation.
    return lines.join(QStringLiteral(" \\\n  "));
}

} // namespace mirelto::ApiCurl
