// Fuzz target over the small Markdown reader of release notes and shared
// items: blocks by line, inline runs, and the links it lets through.

#include "fuzz/FuzzTarget.h"

#include "ui/MarkdownText.h"

#include <QGuiApplication>
#include <QUrl>

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// The reader lays text out in a QTextDocument, which wants fonts.
void ensureApplication()
{
    // QGuiApplication keeps references to argc and argv, so these are static and live as long as
    // it does. The application is created on the first call only and is deliberately not deleted;
    // later inputs reuse it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Letters, digits and the characters of tags: no Markdown syntax.
bool plain(const QString& text)
{
    for (QChar c : text)
        if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || QStringLiteral(" <>/=\"").contains(c))))
            return false;
    // Blanks at either end are refused too, since leading spaces can mean indented code and
    // trailing ones a line break. Empty text does not count as plain.
    return !text.isEmpty() && !isBlank(text.front()) && !isBlank(text.back());
}

// Runs one input through both readers and checks rules that hold for whatever text comes in, so no
// expected output is needed.
int markdown(const uint8_t* data, size_t size)
{
    ensureApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::vector<MarkdownText::Block> blocks = MarkdownText::blocks(text);
    // Text without a newline is still one line, hence the one added. Blank lines give no block, so
    // there may be fewer.
    require(qsizetype(blocks.size()) <= text.count(u'\n') + 1, "at most one block per line");
    for (const MarkdownText::Block& b : blocks) {
        require(!b.text.contains(u'\n') && !b.text.contains(u'\r'), "a block is one line");
        switch (b.kind) {
        case MarkdownText::Block::Kind::heading:
            require(b.level >= 1, "a heading has a level");
            break;
        case MarkdownText::Block::Kind::paragraph:
            // The empty check comes first because front() and back() need a character to return.
            require(!b.text.isEmpty() && !isBlank(b.text.front()) && !isBlank(b.text.back()),
                    "a paragraph is its line without the blanks around it");
            break;
        // A bullet may keep a blank at its front, as "*  wide" gives " wide", so the paragraph's
        // rule does not apply here.
        case MarkdownText::Block::Kind::bullet:
            break;
        }
    }

    // Caps the cost of one input. The cut text may still contain newlines, so the inline reader
    // also meets input that blocks() would have split.
    const QString line = text.left(2048);
    QString joined;
    for (const MarkdownText::InlineRun& run : MarkdownText::inlineRuns(line)) {
        joined += run.text;
        if (!run.link.isEmpty()) {
            // Compared in lower case, since schemes are case-insensitive.
            const QString scheme = QUrl(run.link).scheme().toLower();
            require(scheme == u"https" || scheme == u"http" || scheme == u"mailto", "a link opens only the web or a mail");
        }
    }
    // Holds both ways: visible text must leave something visible, and blank text must not produce
    // any.
    require(joined.trimmed().isEmpty() == line.trimmed().isEmpty(), "text is never swallowed whole");
    // Raw HTML and plain words stay as written.
    if (plain(line))
        require(joined == line, "text without Markdown stays as written");
    return 0;
}

// Starting points for mutation. They cover well-formed blocks and links, refused link schemes, raw
// HTML, markers left open, and syntax the reader is not built around, such as tables and entities.
QList<QByteArray> seeds()
{
    return {
        "# Title\r\n\r\nFirst line\r\nsecond line\r\n",
        "### Fixes\n#Word\n##   Spaced  \t\n####### deep\n- # not a heading",
        "- one\n* two\n-three\n   - indented\n\t*  wide",
        "Use **bold**, *it*, `code`, ~~gone~~ and [docs](https://example.invalid/d)",
        "[click](javascript:alert(1)) [f](file:///etc/passwd) [m](mailto:a@example.invalid) <http://x.test> www.x.test",
        "<b>x</b> <img src=x onerror=alert(1)>",
        "1. first\n> quoted\n---\n    four spaces\n```\ncode\n```",
        "a  b\\\n*unclosed **bold `tick [link](",
        "| a | b |\n|---|---|\n| 1 | 2 |",
        "&amp; &#x41; &lt;tag&gt; \\* \\_",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"ui.markdown", markdown, seeds}};
}
