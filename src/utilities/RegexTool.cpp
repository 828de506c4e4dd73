#include "utilities/RegexTool.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QRegularExpression>

#include <chrono>
#include <memory>

// QRegularExpression offers no bound on the work of one run: PCRE2's match
// limit counts per start position, so a pattern that backtracks heavily at
// every position of a long text runs for minutes. PCRE2 is used directly
// (the same engine and error texts) with a callout at the start of every
// attempt that ends the run once its time is spent.

namespace mirelto::RegexTool {

namespace {

using Clock = std::chrono::steady_clock;

struct Budget {
    Clock::time_point deadline;
    unsigned calls = 0;
    bool spent = false;
};

int checkBudget(pcre2_callout_block_16*, void* data)
{
    auto* budget = static_cast<Budget*>(data);
    if ((++budget->calls & 63) == 0 && Clock::now() > budget->deadline) {
        budget->spent = true;
        return PCRE2_ERROR_CALLOUT;
    }
    return 0;
}

// The callout goes after the option settings that must open a pattern, such
// as (*UTF) or (*LIMIT_MATCH=1000).
QString withCallout(const QString& pattern)
{
    static const QRegularExpression leadingVerbs(QStringLiteral("^(?:\\(\\*[A-Z_]+(?:=[0-9]+)?\\))*"));
    const qsizetype end = leadingVerbs.match(pattern).capturedEnd();
    return pattern.left(end) + QStringLiteral("(?C255)") + pattern.sliced(end);
}

// PCRE2 refuses a subject with a lone surrogate; each one becomes U+FFFD,
// which keeps every position as it was.
QString wellFormed(const QString& text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        bool lone = false;
        if (c.isHighSurrogate())
            lone = i + 1 >= n || !text[i + 1].isLowSurrogate();
        else if (c.isLowSurrogate())
            lone = i == 0 || !text[i - 1].isHighSurrogate();
        if (lone) {
            if (out.isNull())
                out = text;
            out[i] = QChar(0xFFFD);
        }
    }
    return out.isNull() ? text : out;
}

struct CodeFree {
    void operator()(pcre2_code_16* c) const { pcre2_code_free_16(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data_16* m) const { pcre2_match_data_free_16(m); }
};
struct ContextFree {
    void operator()(pcre2_match_context_16* c) const { pcre2_match_context_free_16(c); }
};
struct StackFree {
    void operator()(pcre2_jit_stack_16* s) const { pcre2_jit_stack_free_16(s); }
};

} // namespace

RegexResult matches(const QString& pattern, const QString& text, bool caseInsensitive, bool multiline, int budgetMs)
{
    RegexResult result;
    const QString full = withCallout(pattern);
    uint32_t options = PCRE2_UTF;
    if (caseInsensitive)
        options |= PCRE2_CASELESS;
    if (multiline)
        options |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code_16, CodeFree> code(
        pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(full.utf16()), PCRE2_SIZE(full.size()), options, &errorCode,
                         &errorOffset, nullptr));
    if (!code) {
        PCRE2_UCHAR16 buffer[256];
        const int n = pcre2_get_error_message_16(errorCode, buffer, 256);
        result.error = n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n)
                             : QStringLiteral("error %1").arg(errorCode);
        return result;
    }
    pcre2_jit_compile_16(code.get(), PCRE2_JIT_COMPLETE);
    uint32_t groupCount = 0;
    pcre2_pattern_info_16(code.get(), PCRE2_INFO_CAPTURECOUNT, &groupCount);

    std::unique_ptr<pcre2_match_data_16, MatchDataFree> data(
        pcre2_match_data_create_from_pattern_16(code.get(), nullptr));
    std::unique_ptr<pcre2_match_context_16, ContextFree> context(pcre2_match_context_create_16(nullptr));
    std::unique_ptr<pcre2_jit_stack_16, StackFree> stack(pcre2_jit_stack_create_16(32 * 1024, 512 * 1024, nullptr));
    if (!data || !context)
        return result;
    if (stack)
        pcre2_jit_stack_assign_16(context.get(), nullptr, stack.get());
    const QString subjectText = wellFormed(text);
    const auto* subject = reinterpret_cast<PCRE2_SPTR16>(subjectText.utf16());
    const auto length = PCRE2_SIZE(subjectText.size());
    // The budget is the matching's own: it starts once the text is ready.
    Budget budget;
    budget.deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    pcre2_set_callout_16(context.get(), checkBudget, &budget);
    PCRE2_SIZE start = 0;
    uint32_t flags = 0;
    while (result.matches.size() < maximumMatches) {
        const int rc = pcre2_match_16(code.get(), subject, length, start, flags | PCRE2_NO_UTF_CHECK, data.get(),
                                      context.get());
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (flags == 0 || start >= length)
                break;
            // No non-empty match where the last empty one was: move on by
            // one character.
            flags = 0;
            start += (QChar::isHighSurrogate(subject[start]) && start + 1 < length
                      && QChar::isLowSurrogate(subject[start + 1]))
                ? 2
                : 1;
            continue;
        }
        if (rc < 0) {
            result.cutShort = true;
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data.get());
        if (ovector[1] < ovector[0])
            break; // \K inside a lookahead: no sound way on
        RegexMatch m;
        m.id = int(result.matches.size());
        m.location = qsizetype(ovector[0]);
        m.length = qsizetype(ovector[1] - ovector[0]);
        m.text = text.mid(m.location, m.length);
        for (uint32_t g = 1; g <= groupCount; ++g) {
            if (int(g) >= rc || ovector[2 * g] == PCRE2_UNSET)
                m.groups.append(std::nullopt);
            else
                m.groups.append(text.mid(qsizetype(ovector[2 * g]), qsizetype(ovector[2 * g + 1] - ovector[2 * g])));
        }
        result.matches.append(std::move(m));
        flags = ovector[0] == ovector[1] ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        start = ovector[1];
    }
    return result;
}

} // namespace mirelto::RegexTool
