/*
 * Offers two pages: one formats or minifies a document on a button press, the other compares two
 * documents at each edit. The first document is shared, since edits in left_ and before_ are
 * copied to each other. A comparison runs at once or through job_, and both ways end in
 * showComparison, which fills the message, the counts and the model. The model keeps the
 * differences as items and makes each row's text and colour only when the list asks for them.
 */
#include "utilities/views/JSONToolView.h"

#include "localisation/FeatureStrings.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/CodeBox.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/views/UtilityOutput.h"
#include "utilities/views/UtilityParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

// The items change only between the begin and end of the reset, so an attached view drops its old
// indexes and never reads a row of the list being replaced.
void JSONDiffModel::setItems(std::vector<JSONDiffItem> items)
{
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int JSONDiffModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant JSONDiffModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= items_.size())
        return {};
    const JSONDiffItem& item = items_[size_t(index.row())];
    // Each kind has its own colour, matching the colours of the counts above the list. Roles other
    // than this and the display text get an empty value.
    if (role == Qt::ForegroundRole) {
        switch (item.kind) {
        case JSONDiffItem::Kind::added:
            return Theme::green();
        case JSONDiffItem::Kind::removed:
            return Theme::red();
        case JSONDiffItem::Kind::changed:
            return Theme::orange();
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    // Only the path is shortened here; the values are shown as the comparison delivered them.
    const QString path = item.path.left(300);
    switch (item.kind) {
    case JSONDiffItem::Kind::added:
        return QStringLiteral("+  ") + path + QStringLiteral("   ") + item.after;
    case JSONDiffItem::Kind::removed:
        return QStringLiteral("−  ") + path + QStringLiteral("   ") + item.before;
    case JSONDiffItem::Kind::changed:
        // Path a with before 1 and after 2 reads "~  a   1  →  2".
        return QStringLiteral("~  ") + path + QStringLiteral("   ") + item.before + QStringLiteral("  →  ") + item.after;
    }
    return {};
}

JSONToolView::JSONToolView(QWidget* parent) : QWidget(parent), model_(new JSONDiffModel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    // The pill values double as page indexes in pages_, so Format must be added to the stack first
    // and Diff second.
    mode_ = new SegmentedPills({{0, BL::t("Format", "Формат")}, {1, BL::t("Diff", "Сравнение")}}, 0, this);
    mode_->setFixedWidth(mode_->sizeHint().width());
    top->addWidget(mode_);
    top->addStretch(1);
    column->addLayout(top);
    pages_ = new QStackedWidget(this);

    auto* formatPage = new QWidget(pages_);
    auto* formatColumn = new QVBoxLayout(formatPage);
    formatColumn->setContentsMargins(0, 0, 0, 0);
    formatColumn->setSpacing(10);
    left_ = UtilityParts::input(QStringLiteral("{\"hello\": \"world\"}"), 140, formatPage);
    formatColumn->addWidget(left_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* formatButton = new StyledButton(BL::t("Format", "Формат"), QString(), GlassButtonStyle{30}, formatPage);
    auto* minifyButton = new StyledButton(BL::t("Minify", "Сжать"), QString(), GlassButtonStyle{30}, formatPage);
    buttons->addWidget(formatButton);
    buttons->addWidget(minifyButton);
    formatError_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(12); }, formatPage);
    formatError_->hide();
    buttons->addWidget(formatError_);
    buttons->addStretch(1);
    formatColumn->addLayout(buttons);
    output_ = new UtilityOutput(BL::t("Output", "Результат"), formatPage);
    formatColumn->addWidget(output_, 1);
    pages_->addWidget(formatPage);

    auto* diffPage = new QWidget(pages_);
    auto* diffColumn = new QVBoxLayout(diffPage);
    diffColumn->setContentsMargins(0, 0, 0, 0);
    diffColumn->setSpacing(10);
    auto* sides = new QHBoxLayout;
    sides->setSpacing(10);
    before_ = UtilityParts::input(QStringLiteral("{\"a\": 1}"), 160, diffPage);
    right_ = UtilityParts::input(QStringLiteral("{\"a\": 2}"), 160, diffPage);
    // Both sides get stretch 1, so the two editors share the width equally.
    for (auto [title, editor] : {std::pair{BL::t("Before", "Было"), before_}, std::pair{BL::t("After", "Стало"), right_}}) {
        auto* side = new QVBoxLayout;
        side->addWidget(new SectionLabel(title, diffPage));
        side->addWidget(editor);
        sides->addLayout(side, 1);
    }
    diffColumn->addLayout(sides);
    diffMessage_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, diffPage);
    diffMessage_->setWordWrap(true);
    diffColumn->addWidget(diffMessage_);
    diffResult_ = new QWidget(diffPage);
    auto* result = new QVBoxLayout(diffResult_);
    result->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionLabel(BL::t("Differences", "Различия"), diffResult_));
    counts_ = new QLabel(diffResult_);
    counts_->setFont(Theme::monoFont(10, QFont::DemiBold));
    // The counts are coloured spans, so the label must read its text as markup.
    counts_->setTextFormat(Qt::RichText);
    header->addWidget(counts_);
    header->addStretch(1);
    result->addLayout(header);
    list_ = UtilityParts::list(model_, 5, diffResult_);
    result->addWidget(UtilityParts::well(list_, diffResult_), 1);
    diffColumn->addWidget(diffResult_, 1);
    pages_->addWidget(diffPage);
    column->addWidget(pages_, 1);

    // One text serves as the document of Format and the "Before" of Diff.
    connect(left_, &CodeBox::textEdited, this, [this](const QString& t) { before_->setText(t); });
    // The link between the two boxes relies on textEdited standing for the user's edits and not
    // for setText; otherwise each copy would call back into the other box. Typing in left_ starts
    // no comparison, because the diff page is hidden then and showMode compares when it opens.
    connect(before_, &CodeBox::textEdited, this, [this](const QString& t) {
        left_->setText(t);
        compare();
    });
    connect(right_, &CodeBox::textEdited, this, &JSONToolView::compare);
    connect(formatButton, &QAbstractButton::clicked, this, &JSONToolView::format);
    connect(minifyButton, &QAbstractButton::clicked, this, &JSONToolView::minify);
    connect(mode_, &SegmentedPills::selectionChanged, this, &JSONToolView::showMode);
    // Brings the page in line with the initial pill before any signal arrives.
    showMode();
}

void JSONToolView::showMode()
{
    pages_->setCurrentIndex(mode_->selection().toInt());
    // The first document may have been edited on the format page, so the diff is brought up to
    // date on entry.
    if (pages_->currentIndex() == 1)
        compare();
}

// Shows either the error or the output. A failure passes an empty result to the output, so text
// from an earlier success does not stay beside the new error, and a success clears the old error.
void JSONToolView::showFormatResult(const UtilityResult& result)
{
    formatError_->setVisible(result.error);
    formatError_->setText(result.error ? result.text : QString());
    output_->setResult(result.error ? UtilityResult{} : result);
}

void JSONToolView::format()
{
    showFormatResult(JSONTool::format(left_->text()));
}

void JSONToolView::minify()
{
    showFormatResult(JSONTool::minify(left_->text()));
}

void JSONToolView::compare()
{
    const QString before = before_->text();
    const QString after = right_->text();
    // Reading and comparing large documents would hold the UI thread.
    if (before.size() + after.size() > workerLimit) {
        job_.run([before, after] { return JSONTool::compare(before, after); },
                 [this](JSONComparison c) { showComparison(std::move(c)); });
        return;
    }
    // A comparison of longer, older texts may still be pending, and its result must not replace
    // the one shown next.
    job_.cancel();
    showComparison(JSONTool::compare(before, after));
}

// Both paths of compare end here, on widgets, so it must run on the UI thread. A message replaces
// the whole result block; it is red for an error and in the secondary colour for a plain notice.
void JSONToolView::showComparison(JSONComparison c)
{
    const bool message = !c.message.isEmpty();
    diffMessage_->setVisible(message);
    diffMessage_->setText(c.message);
    diffMessage_->setColorRole(c.error ? ThemedLabel::ColorRole([] { return Theme::red(); }) : ThemedLabel::secondary());
    diffResult_->setVisible(!message);
    // Each arg call fills the lowest marker still left, so the calls must follow the order %1 to
    // %6. The inserted colour names and numbers hold no percent sign that a later call could take
    // for a marker.
    counts_->setText(QStringLiteral("<span style=\"color:%1\">+%2</span>&nbsp;&nbsp;<span style=\"color:%3\">−%4</span>"
                                    "&nbsp;&nbsp;<span style=\"color:%5\">~%6</span>")
                         .arg(Theme::green().name())
                         .arg(c.added)
                         .arg(Theme::red().name())
                         .arg(c.removed)
                         .arg(Theme::orange().name())
                         .arg(c.changed));
    // Moving the items comes last, once the message and the counts have been read from the
    // comparison.
    model_->setItems(std::move(c.items));
}

} // namespace mirelto
