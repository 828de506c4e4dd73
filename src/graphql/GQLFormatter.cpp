#include "graphql/GQLFormatter.h"

#include "graphql/GQLSchema.h"

#include <QStringList>

#include <algorithm>


namespace mirelto::GQLFormatter {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The run of letters, digits and "_" from `pos` onward.
QString peekWord(QStringView text, qsizetype pos)
{
    qsizetype end = pos;
    while (end < text.size()) {
        char32_t c = text[end].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && end + 1 < text.size() && text[end + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[end].unicode(), text[end + 1].unicode());
            width = 2;
        }
        if (c != U'_' && !QChar::isLetterOrNumber(c))
            break;
        end += width;
    }
    return text.sliced(pos, end - pos).toString();
}

// The output, written into a QString's own storage so the result needs no
// further copy.
class Output {
public:
    explicit Output(qsizetype expected) { text_.resize(std::max<qsizetype>(expected, 64)); data_ = text_.data(); }

    bool empty() const { return size_ == 0; }
    char16_t back() const { return data_[size_ - 1].unicode(); }
    void pop_back() { --size_; }
    Output& operator+=(char16_t c)
    {
        reserve(1);
        data_[size_++] = QChar(c);
        return *this;
    }
    Output& operator+=(const char16_t* literal)
    {
        append(QStringView(literal));
        return *this;
    }
    void append(QStringView text)
    {
        reserve(text.size());
        std::copy(text.begin(), text.end(), data_ + size_);
        size_ += text.size();
    }
    QString take()
    {
        text_.truncate(size_);
        return std::move(text_);
    }

private:
    void reserve(qsizetype more)
    {
        if (size_ + more <= text_.size())
            return;
        text_.resize(std::max(text_.size() * 2, size_ + more));
        data_ = text_.data();
    }

    QString text_;
    QChar* data_ = nullptr;
    qsizetype size_ = 0;
};

// The last completed token, as far as the rules look at it.
enum class Last : unsigned char { none, colon, dots, on, equals, other };

// Walks the text in UTF-16 units: every character the rules name is ASCII,
// and a surrogate pair always falls within one word, string or comment, so
// units serve as well as code points and copy lone surrogates unchanged.
class Prettifier {
public:
    explicit Prettifier(const QString& document) : in_(document), out_(document.size() + document.size() / 2) { }

    QString run()
    {
        qsizetype i = 0;
        // The text is read as if one space followed it, so that a final word
        // is completed like any other.
        while (i <= in_.size())
            i = step(i);
        // Spaces and line feeds alike, so that the end of an unterminated
        // string cannot leave a space behind a removed line feed.
        while (!out_.empty() && (out_.back() == u'\n' || out_.back() == u' '))
            out_.pop_back();
        return out_.take();
    }

private:
    char16_t at(qsizetype i) const { return i < in_.size() ? in_[i].unicode() : u' '; }

    // Handles the character at `i`; gives the position to continue at.
    qsizetype step(qsizetype i)
    {
        const char16_t c = at(i);
        switch (c) {
        case u'#': {
            emitIndent();
            separatingSpace();
            qsizetype j = i;
            while (j < in_.size() && in_[j] != u'\n' && in_[j] != u'\r')
                ++j;
            append(in_.sliced(i, j - i));
            newline();
            return j;
        }
        case u'"':
            return string(i);
        case u'{':
            trimTrailing();
            if (atLineStart())
                emitIndent();
            else
                out_ += u' ';
            out_ += u'{';
            indent_ = braces_ + 1;
            last_ = Last::other;
            newline();
            ++braces_;
            return i + 1;
        case u'}':
            indent_ = braces_ - 1;
            newline();
            emitIndent();
            out_ += u'}';
            last_ = Last::other;
            newline();
            --braces_;
            return i + 1;
        case u'(':
            trimTrailing();
            emitIndent();
            out_ += u'(';
            ++parens_;
            pending_ = false;
            last_ = Last::other;
            return i + 1;
        case u')':
            trimTrailing();
            out_ += u')';
            --parens_;
            pending_ = false;
            last_ = Last::other;
            return i + 1;
        case u',':
            if (parens_ < 1 && braces_ != 0) {
                newline();
            } else {
                trimTrailing();
                out_ += u", ";
                pending_ = false;
            }
            last_ = Last::other;
            return i + 1;
        case u':':
            trimTrailing();
            out_ += u": ";
            pending_ = false;
            last_ = Last::colon;
            return i + 1;
        default:
            break;
        }
        if (isSpace(c)) {
            pending_ = true;
            while (++i < in_.size() && isSpace(in_[i].unicode())) { }
            return i;
        }
        return word(i);
    }

    // Copies a plain or block string from its opening quote; without a
    // closing quote the rest of the text is copied.
    qsizetype string(qsizetype i)
    {
        emitIndent();
        separatingSpace();
        pending_ = false;
        last_ = Last::other;
        const qsizetype n = in_.size();
        const auto triple = [&](qsizetype k) { return k + 2 < n && in_[k] == u'"' && in_[k + 1] == u'"' && in_[k + 2] == u'"'; };
        qsizetype j = i;
        if (triple(i)) {
            j = i + 3;
            for (;;) {
                if (j >= n)
                    break;
                // \""" is the one escape of a block string: it does not end it.
                if (in_[j] == u'\\' && triple(j + 1)) {
                    j += 4;
                    continue;
                }
                if (triple(j)) {
                    j += 3;
                    break;
                }
                ++j;
            }
        } else {
            ++j;
            while (j < n) {
                const char16_t c = in_[j].unicode();
                if (c == u'\\') {
                    j += 2;
                    continue;
                }
                ++j;
                if (c == u'"')
                    break;
            }
        }
        j = std::min(j, n);
        append(in_.sliced(i, j - i));
        return j;
    }

    static bool special(char16_t c)
    {
        return isSpace(c) || c == u'#' || c == u'"' || c == u'{' || c == u'}' || c == u'(' || c == u')' || c == u','
            || c == u':';
    }

    // Copies a word from `i`, up to the next character that ends it; a word
    // that begins with "..." ends after the dots.
    qsizetype word(qsizetype i)
    {
        const char16_t c = at(i);
        if (braces_ >= 1 && parens_ == 0 && pending_ && !atLineStart() && last_ != Last::colon && last_ != Last::dots
            && last_ != Last::on && last_ != Last::equals && c != u'@' && c != u'='
            && !(c == u'o' && peekWord(in_, i) == u"on"))
            newline();
        emitIndent();
        separatingSpace();
        pending_ = false;
        if (c == u'.' && at(i + 1) == u'.' && at(i + 2) == u'.' && i + 2 < in_.size()) {
            out_ += u"...";
            last_ = Last::dots;
            return i + 3;
        }
        qsizetype j = i + 1;
        while (j < in_.size() && !special(in_[j].unicode()))
            ++j;
        const QStringView token = in_.sliced(i, j - i);
        append(token);
        if (token == u"on")
            last_ = Last::on;
        else if (token == u"=")
            last_ = Last::equals;
        else
            last_ = Last::other;
        return j;
    }

    // The space owed before the next item, unless the line starts here or
    // one is already there.
    void separatingSpace()
    {
        if (pending_ && !atLineStart() && out_.back() != u' ' && out_.back() != u'(')
            out_ += u' ';
    }

    void trimTrailing()
    {
        while (!out_.empty() && out_.back() == u' ')
            out_.pop_back();
    }

    void newline()
    {
        trimTrailing();
        if (!out_.empty() && out_.back() != u'\n')
            out_ += u'\n';
        pending_ = false;
    }

    bool atLineStart() const { return out_.empty() || out_.back() == u'\n'; }

    void append(QStringView text) { out_.append(text); }

    void emitIndent()
    {
        if (atLineStart())
            for (int k = 0; k < indent_; ++k)
                out_ += u"  ";
    }

    QStringView in_;
    Output out_;
    int indent_ = 0;
    int braces_ = 0;
    int parens_ = 0;
    bool pending_ = false;
    Last last_ = Last::none;
};

bool objectLike(const QString& kind)
{
    return kind == u"OBJECT" || kind == u"INTERFACE" || kind == u"UNION";
}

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
                if (objectLike(f.type.namedKind()) || anyRequired(f.args))
                    continue;
                picked.append(f.name);
                if (picked.size() == 3)
                    break;
            }
        }
    }
    const QString selection = picked.isEmpty() ? QStringLiteral("__typename") : picked.join(QLatin1Char(' '));
    return out + QStringLiteral(" { ") + selection + QStringLiteral(" }");
}

} // namespace mirelto::GQLFormatter
