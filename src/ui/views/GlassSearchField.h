#pragma once

#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace mirelto {

// A search field in a recessed capsule: an icon, the text, and a clear
// button while there is any text.
class GlassSearchField : public QWidget {
    Q_OBJECT
public:
    GlassSearchField(const QString& placeholder, const QString& icon, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The narrowest it shows its placeholder whole at.
    int leastWidth() const;
    QLineEdit* lineEdit() const { return edit_; }
    QAbstractButton* clearButton() const { return clear_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshPalette();

    QString icon_;
    QLineEdit* edit_;
    QAbstractButton* clear_;
};

} // namespace mirelto
