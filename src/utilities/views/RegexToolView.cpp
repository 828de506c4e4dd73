/*
 * Runs a regular expression over a test text whenever the pattern, the text or an option changes.
 * refresh reads the inputs and matches short texts directly and long ones through job_, and both
 * ways end in showResult. That shows either the error or the results: a copy of the text with
 * tinted matches, and a list fed by RegexMatchModel. The highlighted copy may be cut short, while
 * the list receives all the matches of the result.
 */
#include "utilities/views/RegexToolView.h"

#include "localisation/FeatureStrings.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/InsetBox.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/views/UtilityParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace mirelto {

void RegexMatchModel::setMatches(QList<RegexMatch> matches)
{
    // The whole list is swapped between the two reset calls, so attached views discard their old
    // indexes instead of reading rows that no longer exist.
    beginResetModel();
    matches_ = std::move(matches);
    endResetModel();
}

int RegexMatchModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, and an item has no children.
    return parent.isValid() ? 0 : int(matches_.size());
}

QString RegexMatchModel::groupsText(const RegexMatch& match)
{
    QStringList out;
    // Groups are numbered from 1, as in replacement patterns. One that took no part in the match
    // shows ∅, which sets it apart from a group that matched empty text.
    for (qsizetype k = 0; k < match.groups.size(); ++k)
        out << QStringLiteral("$%1=").arg(k + 1) + match.groups[k].value_or(QStringLiteral("∅"));
    return out.join(QStringLiteral("  "));
}

QVariant RegexMatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= matches_.size() || role != Qt::DisplayRole)
        return {};
    const RegexMatch& m = matches_[index.row()];
    // One line: a long match is cut before it reaches the view.
    const QString text = m.text.left(500).replace(u'\n', u' ');
    return QStringLiteral("#%1   ").arg(m.id + 1) + text + (m.groups.isEmpty() ? QString() : QStringLiteral("   ") + groupsText(m).left(500));
}

RegexToolView::RegexToolView(QWidget* parent) : QWidget(parent), model_(new RegexMatchModel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    pattern_ = new GlassField(BL::t("Pattern", "Шаблон"), true, false, this);
    pattern_->setText(QStringLiteral("(\\w+)@(\\w+)\\.com"));
    row->addWidget(pattern_, 1);
    ignoreCase_ = new QCheckBox(BL::t("Ignore case", "Без учета регистра"), this);
    multiline_ = new QCheckBox(BL::t("Multiline", "Многострочный"), this);
    // Set before the loop connects toggled, because refresh needs widgets that are created further
    // down.
    multiline_->setChecked(true);
    for (QCheckBox* box : {ignoreCase_, multiline_}) {
        box->setFont(Theme::systemFont(12));
        connect(box, &QCheckBox::toggled, this, &RegexToolView::refresh);
        row->addWidget(box);
    }
    column->addLayout(row);
    column->addWidget(new SectionLabel(BL::t("Test text", "Текст"), this));
    text_ = UtilityParts::input(QString(), 90, this);
    text_->setMaximumHeight(150);
    text_->setText(QStringLiteral("anna@example.com, bob@mail.com"));
    column->addWidget(text_);
    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(12); }, this);
    error_->setWordWrap(true);
    column->addWidget(error_);
    results_ = new QWidget(this);
    auto* results = new QVBoxLayout(results_);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(10);
    highlightedLabel_ = new SectionLabel(QString(), results_);
    results->addWidget(highlightedLabel_);
    highlighted_ = new QTextEdit(results_);
    highlighted_->setReadOnly(true);
    highlighted_->setCursorWidth(0);
    highlighted_->setFrameShape(QFrame::NoFrame);
    highlighted_->setFont(Theme::monoFont(12));
    highlighted_->document()->setDocumentMargin(10);
    highlighted_->setMaximumHeight(120);
    ThemeFollow::styleSheet(highlighted_, [] {
        return QStringLiteral("QTextEdit { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    results->addWidget(UtilityParts::well(highlighted_, results_));
    list_ = UtilityParts::list(model_, 4, results_);
    results->addWidget(UtilityParts::well(list_, results_), 1);
    column->addWidget(results_, 1);
    for (const QPalette::ColorRole role : {QPalette::Text}) {
        for (QWidget* w : {static_cast<QWidget*>(highlighted_), static_cast<QWidget*>(list_)}) {
            QPalette p = w->palette();
            p.setColor(role, Theme::text());
            w->setPalette(p);
        }
    }
    // The text signals are connected once everything is built and the samples are filled in; the
    // single refresh below then shows the first result.
    connect(pattern_, &QLineEdit::textChanged, this, &RegexToolView::refresh);
    connect(text_, &CodeBox::textEdited, this, &RegexToolView::refresh);
    refresh();
}

void RegexToolView::refresh()
{
    // The inputs are copied into locals here because the worker's function must not touch widgets
    // from its thread. It captures these values and not this.
    const QString text = text_->text();
    const QString pattern = pattern_->text();
    const bool ignoreCase = ignoreCase_->isChecked();
    const bool multiline = multiline_->isChecked();
    const int budget = budgetMs_;
    // A long text or a slow pattern would hold the UI thread.
    if (text.size() > workerLimit) {
        // A text of 65536 units is still matched directly, and one of 65537 goes to the worker.
        // The text travels with the result because the match ranges are valid only for that text,
        // and the box may have changed since.
        job_.run([pattern, text, ignoreCase, multiline, budget] {
            return RegexTool::matches(pattern, text, ignoreCase, multiline, budget);
        }, [this, text](RegexResult result) { showResult(text, result); });
        return;
    }
    // A run begun for an earlier, longer text is cancelled, as its late result would replace this
    // newer one.
    job_.cancel();
    showResult(text, RegexTool::matches(pattern, text, ignoreCase, multiline, budget));
}

void RegexToolView::showResult(const QString& text, const RegexResult& result)
{
    error_->setVisible(result.error.has_value());
    results_->setVisible(!result.error);
    if (result.error) {
        error_->setText(*result.error);
        // The old matches are dropped along with the hidden results, so matchModel() doesn't
        // report them next to an error.
        model_->setMatches({});
        return;
    }
    const QString count = QString::number(result.matches.size());
    highlightedLabel_->setCaption(BL::t(L10nText::of("Highlighted · {1} matches", count),
                                        L10nText::of("Подсветка · совпадений: {1}", count)));
    qsizetype shown = text.size();
    if (shown > highlightLimit) {
        // The cut must not split a surrogate pair: if unit 16383 is the first half of one, 16383
        // units are kept instead of 16384.
        shown = highlightLimit - (text[highlightLimit - 1].isHighSurrogate() ? 1 : 0);
        highlighted_->setPlainText(text.left(shown) + u'…');
    } else {
        highlighted_->setPlainText(text);
    }
    const quint32 accent = AppearanceSettings::shared().accentHex();
    QColor tint = QColor::fromRgb(QRgb(accent));
    // The accent is made mostly transparent so that the text stays readable over it.
    tint.setAlphaF(0.28f);
    QTextCharFormat format;
    format.setBackground(tint);
    QTextCursor cursor(highlighted_->document());
    for (const RegexMatch& m : result.matches) {
        // A range off character boundaries is skipped.
        const qsizetype end = m.location + m.length;
        // A match that runs past the cut gets no tint at all: with 16384 units shown, one from
        // 16380 to 16390 is left out here but still listed. This also keeps the tint off the added
        // ellipsis.
        if (end > shown || (m.location > 0 && text[m.location].isLowSurrogate()) ||
            (end < text.size() && text[end].isLowSurrogate()))
            continue;
        // Cursor positions count UTF-16 units, as the match ranges do. The first call places the
        // anchor and the second extends the selection to the end.
        cursor.setPosition(int(m.location));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    model_->setMatches(result.matches);
}

} // namespace mirelto
