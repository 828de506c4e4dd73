#pragma once

#include <QWidget>

namespace mirelto {

class Defaults;
class GlassField;
class KeyValueRows;
class ThemedLabel;

// A cron expression explained in a sentence with its next five runs; the
// expression is the one stored setting of the utilities page's tools.
class CronToolView : public QWidget {
    Q_OBJECT
public:
    static inline const QString storedKey = QStringLiteral("backend.cron");
    static inline const QString defaultExpression = QStringLiteral("*/15 9-18 * * 1-5");

    CronToolView(Defaults& defaults, QWidget* parent = nullptr);
    explicit CronToolView(QWidget* parent = nullptr);

    GlassField* expression() const { return expression_; }
    ThemedLabel* error() const { return error_; }
    ThemedLabel* description() const { return description_; }
    KeyValueRows* runs() const { return runs_; }
    ThemedLabel* never() const { return never_; }
    QList<QWidget*> examples() const { return examples_; }

private:
    void refresh();

    Defaults& defaults_;
    GlassField* expression_;
    ThemedLabel* error_;
    QWidget* results_;
    ThemedLabel* description_;
    QWidget* runsBox_;
    KeyValueRows* runs_;
    ThemedLabel* never_;
    QList<QWidget*> examples_;
};

} // namespace mirelto
