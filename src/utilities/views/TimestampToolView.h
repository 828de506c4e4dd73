#pragma once

#include <QWidget>

namespace mirelto {

class GlassField;
class KeyValueRows;
class StyledButton;
class ThemedLabel;

// One moment in six forms, from a Unix time of any unit, an ISO 8601
// date-time or a written date; it opens at the current second.
class TimestampToolView : public QWidget {
    Q_OBJECT
public:
    explicit TimestampToolView(QWidget* parent = nullptr);

    GlassField* input() const { return input_; }
    StyledButton* nowButton() const { return now_; }
    KeyValueRows* rows() const { return rows_; }
    ThemedLabel* error() const { return error_; }

private:
    void refresh();

    GlassField* input_;
    StyledButton* now_;
    QWidget* rowsBox_;
    KeyValueRows* rows_;
    ThemedLabel* error_;
};

} // namespace mirelto
