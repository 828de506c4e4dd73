#pragma once

#include "platform/LatestJob.h"
#include "utilities/UtilityResult.h"

#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace mirelto {

class CodeBox;
class GlassField;
class KeyValueRows;
class StyledButton;
class UtilityOutput;

// Batches of random version-4 UUIDs; case and dashes make a new batch, the
// count alone does not.
class UUIDToolView : public QWidget {
    Q_OBJECT
public:
    explicit UUIDToolView(QWidget* parent = nullptr);

    QSpinBox* countBox() const { return count_; }
    QCheckBox* uppercaseBox() const { return uppercase_; }
    QCheckBox* dashesBox() const { return dashes_; }
    StyledButton* generateButton() const { return generate_; }
    UtilityOutput* output() const { return output_; }
    void generate();

private:
    QSpinBox* count_;
    QCheckBox* uppercase_;
    QCheckBox* dashes_;
    StyledButton* generate_;
    UtilityOutput* output_;
};

// The MD5, SHA-1, SHA-256 and SHA-512 digests of a text and its HMAC-SHA256
// under a key typed beside it (never stored).
class HashToolView : public QWidget {
    Q_OBJECT
public:
    // Inputs longer than this many UTF-16 units are digested on a worker.
    static constexpr qsizetype workerLimit = 256 * 1024;

    explicit HashToolView(QWidget* parent = nullptr);

    CodeBox* input() const { return input_; }
    GlassField* keyField() const { return key_; }
    KeyValueRows* digests() const { return digests_; }
    KeyValueRows* hmac() const { return hmac_; }

private:
    void refresh();

    CodeBox* input_;
    GlassField* key_;
    KeyValueRows* digests_;
    KeyValueRows* hmac_;
    LatestJob<KeyValueList> job_{this};
};

} // namespace mirelto
