#pragma once

#include "platform/LatestJob.h"
#include "utilities/RegexTool.h"

#include <QAbstractListModel>
#include <QWidget>

class QCheckBox;
class QListView;
class QTextEdit;

namespace mirelto {

class CodeBox;
class GlassField;
class SectionLabel;
class ThemedLabel;

// The matches of a run, one row each: "#n", the matched text and its groups.
class RegexMatchModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setMatches(QList<RegexMatch> matches);
    const QList<RegexMatch>& matches() const { return matches_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // "$1=…  $2=∅" for the groups of a match.
    static QString groupsText(const RegexMatch& match);

private:
    QList<RegexMatch> matches_;
};

// A pattern applied to a test text as the user types: the kept matches
// highlighted in the text and listed with their groups.
class RegexToolView : public QWidget {
    Q_OBJECT
public:
    // Test texts longer than this many UTF-16 units are matched on a worker.
    static constexpr qsizetype workerLimit = 64 * 1024;
    // The highlighted copy shows at most this much of the text: the box is
    // a few lines high, and its layout of megabytes would hold the window.
    static constexpr qsizetype highlightLimit = 16 * 1024;

    explicit RegexToolView(QWidget* parent = nullptr);

    GlassField* pattern() const { return pattern_; }
    QCheckBox* ignoreCaseBox() const { return ignoreCase_; }
    QCheckBox* multilineBox() const { return multiline_; }
    CodeBox* text() const { return text_; }
    ThemedLabel* error() const { return error_; }
    SectionLabel* highlightedLabel() const { return highlightedLabel_; }
    QTextEdit* highlighted() const { return highlighted_; }
    RegexMatchModel* matchModel() const { return model_; }
    // How long one run may take (RegexTool::defaultBudgetMs; tests that
    // check what is found lengthen it).
    void setBudgetMs(int ms) { budgetMs_ = ms; }

private:
    void refresh();
    void showResult(const QString& text, const RegexResult& result);

    GlassField* pattern_;
    QCheckBox* ignoreCase_;
    QCheckBox* multiline_;
    CodeBox* text_;
    ThemedLabel* error_;
    QWidget* results_;
    SectionLabel* highlightedLabel_;
    QTextEdit* highlighted_;
    RegexMatchModel* model_;
    QListView* list_;
    LatestJob<RegexResult> job_{this};
    int budgetMs_ = RegexTool::defaultBudgetMs;
};

} // namespace mirelto
