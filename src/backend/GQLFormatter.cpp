/*
 * Lays out GraphQL text again and builds the text inserted for a schema field. prettify makes one
 * pass over the code points without building a syntax tree: braces and commas decide the line
 * breaks, and whitespace is only remembered until the next item shows whether it becomes a space
 * or a new line. Strings and comments are copied through. insertion works from the schema alone
 * and gives a single line, with slots for required arguments and a small selection for object-like
 * results.
 */
#include "backend/GQLFormatter.h"

#include "backend/GQLSchema.h"

#include <QStringList>

#include <vector>

namespace mirelto::GQLFormatter {

namespace {

// Code points of the text; a lone surrogate stays as it is, so copied
// strings and comments come out unchanged.
std::vector<char32_t> codePoints(const QString& text)
{
    std::vector<char32_t> out;
    out.reserve(size_t(text.size()) + 1);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A pair is merged into one code point, so the letter test in isWordChar sees the whole
        // character. append() splits it again on the way out.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool isWordChar(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(c);
}

bool isSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

// The run of letters, digits and "_" from `pos` onward.
QString peekWord(const std::vector<char32_t>& chars, size_t pos)
{
    QString word;
    for (size_t i = pos; i < chars.size() && isWordChar(chars[i]); ++i)
        word.append(QStringView(QChar::fromUcs4(chars[i])));
    return word;
}

// Each branch of step() calls flushToken() before it writes anything of its own, because a token
// is whatever stands in out_ from tokenStart_ to the end. For example, {user(id:1){name,age}}
// becomes "{", "  user(id: 1) {", "    name", "    age", "  }" and "}" on six lines. Unbalanced
// brackets raise no error; the counters just drift.
class Prettifier {
public:
    explicit Prettifier(const QString& document) : chars_(codePoints(document))
    {
        // The added space ends the last word like any other separator. It reaches the output only
        // within a comment or an unclosed string that runs to the end, and is trimmed there.
        chars_.push_back(U' ');
        out_.reserve(document.size() + document.size() / 4 + 16);
    }

    QString run()
    {
        size_t i = 0;
        while (i < chars_.size())
            i = step(i);
        trimTrailing();
        while (out_.endsWith(QLatin1Char('\n')))
            out_.chop(1);
        return out_;
    }

private:
    // Handles the character at `i`; gives the position to continue at.
    size_t step(size_t i)
    {
        const char32_t c = chars_[i];
        switch (c) {
        case U'#': {
            flushToken();
            emitIndent();
            separatingSpace();
            size_t j = i;
            // A comment runs to the line end, so a break has to follow it even inside parentheses;
            // otherwise the next item would become part of the comment. The line-end character
            // itself is left for the next step, which treats it as whitespace.
            while (j < chars_.size() && chars_[j] != U'\n' && chars_[j] != U'\r')
                append(chars_[j++]);
            newline();
            return j;
        }
        case U'"':
            return string(i);
        case U'{':
            flushToken();
            trimTrailing();
            if (atLineStart())
                emitIndent();
            else
                out_ += QLatin1Char(' ');
            out_ += QLatin1Char('{');
            // The new depth applies from the next line on. The brace itself was written at the old
            // one.
            indent_ = braces_ + 1;
            setLast(u"{");
            newline();
            ++braces_;
            return i + 1;
        case U'}':
            flushToken();
            // The indent is lowered before the break, so the brace lines up with the line that
            // opened the block: at depth 2 it gets one level, two spaces.
            indent_ = braces_ - 1;
            newline();
            emitIndent();
            out_ += QLatin1Char('}');
            setLast(u"}");
            newline();
            --braces_;
            return i + 1;
        case U'(':
            flushToken();
            trimTrailing();
            emitIndent();
            out_ += QLatin1Char('(');
            ++parens_;
            pending_ = false;
            setLast(u"(");
            return i + 1;
        case U')':
            flushToken();
            trimTrailing();
            out_ += QLatin1Char(')');
            --parens_;
            pending_ = false;
            setLast(u")");
            return i + 1;
        case U',':
            flushToken();
            // Between fields a comma is replaced by a line break and disappears. Inside
            // parentheses, or outside all braces, it stays as ", ", so an argument list is kept on
            // one line.
            if (parens_ < 1 && braces_ != 0) {
                newline();
            } else {
                trimTrailing();
                out_ += QStringLiteral(", ");
                pending_ = false;
            }
            setLast(u",");
            return i + 1;
        case U':':
            flushToken();
            trimTrailing();
            out_ += QStringLiteral(": ");
            pending_ = false;
            setLast(u":");
            return i + 1;
        default:
            break;
        }
        if (isSpace(c)) {
            flushToken();
            // A whole run of spaces and line ends collapses into this one flag. What it turns into
            // depends on the item that follows.
            pending_ = true;
            return i + 1;
        }
        word(i);
        return i + 1;
    }

    size_t string(size_t i)
    {
        flushToken();
        emitIndent();
        separatingSpace();
        pending_ = false;
        const size_t n = chars_.size();
        size_t j = i;
        // Three quotes open a block string. An empty string "" has only two and takes the other
        // branch, where the second quote closes it.
        if (j + 2 < n && chars_[j + 1] == U'"' && chars_[j + 2] == U'"') {
            out_ += QStringLiteral("\"\"\"");
            j += 3;
            for (;;) {
                if (j >= n)
                    break;
                // \""" is the one escape of a block string: it does not end it.
                if (j + 3 < n && chars_[j] == U'\\' && chars_[j + 1] == U'"' && chars_[j + 2] == U'"'
                    && chars_[j + 3] == U'"') {
                    out_ += QStringLiteral("\\\"\"\"");
                    j += 4;
                    continue;
                }
                if (j + 2 < n && chars_[j] == U'"' && chars_[j + 1] == U'"' && chars_[j + 2] == U'"') {
                    out_ += QStringLiteral("\"\"\"");
                    j += 3;
                    break;
                }
                append(chars_[j++]);
            }
        } else {
            out_ += QLatin1Char('"');
            ++j;
            while (j < n) {
                const char32_t s = chars_[j];
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string.
                if (s == U'\\') {
                    append(s);
                    if (j + 1 < n)
                        append(chars_[j + 1]);
                    j += 2;
                    continue;
                }
                append(s);
                ++j;
                if (s == U'"')
                    break;
            }
        }
        setLast(u"\"");
        return j;
    }

    void word(size_t i)
    {
        const char32_t c = chars_[i];
        if (tokenStart_ < 0) {
            // Whitespace between two words in a selection means a new field, hence a new line: "a
            // b" is split. The exceptions keep together what belongs on one line: the value after
            // ":" or "=", a directive starting with "@", and "... on User". peekWord compares the
            // whole word, so a field named "online" still gets its own line.
            if (braces_ >= 1 && parens_ == 0 && pending_ && !atLineStart() && last_ != u":" && last_ != u"..."
                && last_ != u"on" && last_ != u"=" && c != U'@' && c != U'='
                && !(c == U'o' && peekWord(chars_, i) == u"on"))
                newline();
            emitIndent();
            separatingSpace();
            pending_ = false;
            tokenStart_ = out_.size();
        }
        append(c);
        // A spread is closed as a token of its own as soon as its third dot is written. In
        // "...Frag" the name then starts a new token with no space owed, and in "... on" the last_
        // test sees "..." and prevents a break.
        if (out_.size() - tokenStart_ == 3 && QStringView(out_).sliced(tokenStart_) == u"...")
            flushToken();
    }

    void append(char32_t c)
    {
        if (c >= 0x10000) {
            out_ += QChar(QChar::highSurrogate(c));
            out_ += QChar(QChar::lowSurrogate(c));
        } else {
            out_ += QChar(char16_t(c));
        }
    }

    // The space owed before the next item, unless the line starts here or
    // one is already there.
    void separatingSpace()
    {
        if (pending_ && !atLineStart() && !out_.endsWith(QLatin1Char(' ')) && !out_.endsWith(QLatin1Char('(')))
            out_ += QLatin1Char(' ');
    }

    void trimTrailing()
    {
        qsizetype end = out_.size();
        while (end > 0 && out_[end - 1] == QLatin1Char(' '))
            --end;
        out_.truncate(end);
    }

    void newline()
    {
        trimTrailing();
        // Output that is empty or already ends a line gets no second break, so blank lines in the
        // input vanish and "}" followed by "}" leaves no gap.
        if (!out_.isEmpty() && !out_.endsWith(QLatin1Char('\n')))
            out_ += QLatin1Char('\n');
        pending_ = false;
    }

    bool atLineStart() const { return out_.isEmpty() || out_.endsWith(QLatin1Char('\n')); }

    void emitIndent()
    {
        // Indentation is written only when an item starts a line, never ahead of time. The test
        // for a positive indent also covers an unmatched "}", which takes it to -1.
        if (atLineStart() && indent_ > 0)
            out_ += QString(indent_ * 2, QLatin1Char(' '));
    }

    void flushToken()
    {
        if (tokenStart_ < 0)
            return;
        // Only short tokens are ever compared; a long word needs no copy.
        const QStringView token = QStringView(out_).sliced(tokenStart_);
        last_ = token.size() <= 3 ? token.toString() : QStringLiteral("word");
        tokenStart_ = -1;
    }

    void setLast(const char16_t* token) { last_ = QString::fromUtf16(token); }

    std::vector<char32_t> chars_;
    QString out_;
    // Depth of the next line to be written, in steps of two spaces. It is set from braces_ rather
    // than counted separately.
    int indent_ = 0;
    int braces_ = 0;
    int parens_ = 0;
    // Whitespace has been read since the last item but not yet written.
    bool pending_ = false;
    // Where the word being copied begins in the output; -1 when none.
    qsizetype tokenStart_ = -1;
    // The last finished token or punctuation mark, with words over three characters stored as
    // "word". word() reads it to choose between a line break and a space.
    QString last_;
};

bool objectLike(const QString& kind)
{
    return kind == u"OBJECT" || kind == u"INTERFACE" || kind == u"UNION";
}

// A field with such an argument cannot be selected by its bare name, so insertion() leaves it out
// of the selection it proposes.
bool anyRequired(const std::vector<GQLInputValue>& args)
{
    for (const GQLInputValue& a : args)
        if (a.type.isNonNull())
            return true;
    return false;
}

} // namespace

QString prettify(const QString& document)
{
    return Prettifier(document).run();
}

// For user(id: ID!): User, where User starts with the scalars id, name, email and age, this gives
// "user(id: ) { id name email }". Optional arguments are left out, and each required one gets an
// empty slot. A scalar or enum result ends after the arguments.
QString insertion(const GQLField& field, const GQLSchema* schema)
{
    QString out = field.name;
    QStringList required;
    for (const GQLInputValue& a : field.args)
        if (a.type.isNonNull())
            required.append(a.name + QStringLiteral(": "));
    if (!required.isEmpty())
        out += QLatin1Char('(') + required.join(QStringLiteral(", ")) + QLatin1Char(')');

    if (!objectLike(field.type.namedKind()))
        return out;
    QStringList picked;
    if (schema) {
        if (const GQLType* type = schema->type(field.type.namedType())) {
            for (const GQLField& f : type->fields) {
                // Fields that need a selection or arguments of their own are passed over, so each
                // picked name can stand alone. The first three in schema order are taken.
                if (objectLike(f.type.namedKind()) || anyRequired(f.args))
                    continue;
                picked.append(f.name);
                if (picked.size() == 3)
                    break;
            }
        }
    }
    // An object-like field must have a selection, and __typename can be asked of each such type.
    // It is used with no schema, an unknown type, or a type without a suitable field, such as a
    // union.
    const QString selection = picked.isEmpty() ? QStringLiteral("__typename") : picked.join(QLatin1Char(' '));
    return out + QStringLiteral(" { ") + selection + QStringLiteral(" }");
}

} // namespace mirelto::GQLFormatter
