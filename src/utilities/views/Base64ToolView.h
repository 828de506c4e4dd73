#pragma once

#include "platform/LatestJob.h"
#include "utilities/URLCoding.h"
#include "utilities/UtilityResult.h"

#include <QWidget>

class QCheckBox;

namespace mirelto {

class CodeBox;
class InsetBox;
class KeyValueRows;
class SectionLabel;
class SegmentedPills;
class UtilityOutput;

// Base64 in the standard or URL-safe alphabet, both ways, following every edit.
class Base64ToolView : public QWidget {
    Q_OBJECT
public:
    // Inputs longer than this many UTF-16 units are coded on a worker.
    static constexpr qsizetype workerLimit = 256 * 1024;

    explicit Base64ToolView(QWidget* parent = nullptr);

    SegmentedPills* modePicker() const { return mode_; }
    QCheckBox* urlSafeBox() const { return urlSafe_; }
    CodeBox* input() const { return input_; }
    UtilityOutput* output() const { return output_; }

private:
    void refresh();

    SegmentedPills* mode_;
    QCheckBox* urlSafe_;
    CodeBox* input_;
    UtilityOutput* output_;
    LatestJob<UtilityResult> job_{this};
};

// Percent-encoding of one component, both ways, with the query parameters of
// a decoded URL.
class URLToolView : public QWidget {
    Q_OBJECT
public:
    explicit URLToolView(QWidget* parent = nullptr);

    SegmentedPills* modePicker() const { return mode_; }
    CodeBox* input() const { return input_; }
    UtilityOutput* output() const { return output_; }
    KeyValueRows* parameters() const { return parameters_; }

private:
    void refresh();

    SegmentedPills* mode_;
    CodeBox* input_;
    UtilityOutput* output_;
    SectionLabel* parametersLabel_;
    InsetBox* parametersBox_;
    KeyValueRows* parameters_;
    LatestJob<std::pair<UtilityResult, KeyValueList>> job_{this};
};

} // namespace mirelto
